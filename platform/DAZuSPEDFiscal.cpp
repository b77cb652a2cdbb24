/*
 * Builds a "|"-delimited SPED EFD text file in two stages. While the program fills in records,
 * block C documents are formatted straight into a spool file through a line buffer, and the other
 * records wait in memory. Then WriteBloco_0 opens a second temporary file, WriteBloco_C copies the
 * spool into it, and SaveFileTXT gives it its final name. One map of line counts per record type
 * is shared by both stages and feeds the closing totals, so WriteBloco_9 has to run after the
 * other blocks.
 */
#include "platform/DAZuSPEDFiscal.h"

#include <QDir>
#include <QTextStream>

#include <algorithm>

// Kept at global scope because Q_INIT_RESOURCE cannot be used inside a namespace. It registers the
// embedded version table even when this code is linked from a static library.
static void iniciarRecursosSped()
{
    Q_INIT_RESOURCE(DAZuSPEDFiscal);
}

namespace platform {

namespace {

// A text field: without "|" and with every control character (tab, CR, LF and the rest) turned into a blank.
QString texto(const QString &s)
{
    // The control characters are U+0000..U+001F and U+007F..U+009F.
    const auto limpo = [](QChar c) {
        const char16_t u = c.unicode();
        return u != u'|' && u >= 0x20 && (u < 0x7f || u > 0x9f);
    };
    // This test has to reject exactly what the loop below changes; a character it let through by
    // mistake would reach the file untouched.
    if (std::all_of(s.begin(), s.end(), limpo))
        return s.trimmed(); // most fields: nothing to take out
    QString t;
    t.reserve(s.size());
    for (const QChar c : s) {
        // A "|" inside a value would read as a field separator and shift every later field, so it
        // is dropped: "A|B", tab, "C" becomes "AB C".
        if (c == QLatin1Char('|'))
            continue;
        t += c.category() == QChar::Other_Control ? QLatin1Char(' ') : c;
    }
    return t.trimmed();
}

// An invalid date gives an empty field; 5 March 2024 gives "05032024".
QString data(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("ddMMyyyy")) : QString();
}

// The value with the given number of decimals (half away from zero when cut), comma as the point.
QString numero(const NumeroEFD &v, int casas)
{
    qint64 raw = v.raw;
    int escala = v.escala;
    while (escala > casas) {
        const qint64 resto = raw % 10;
        raw /= 10;
        if (resto >= 5)
            ++raw;
        else if (resto <= -5)
            --raw;
        --escala;
    }
    // The sign is set aside so that the zeros added below go between it and the digits: raw -5 at
    // escala 2 becomes "5", "005", "0,05" and finally "-0,05".
    const bool negativo = raw < 0;
    QString digitos = QString::number(negativo ? -raw : raw);
    // A value with fewer decimals than asked for is widened with zeros: raw 7 at escala 0 with two
    // decimals becomes "700", then "7,00".
    while (escala < casas) {
        digitos += QLatin1Char('0');
        ++escala;
    }
    if (casas > 0) {
        // At least one digit must stand before the comma, so the text is padded to casas + 1
        // digits.
        while (digitos.size() <= casas)
            digitos.prepend(QLatin1Char('0'));
        digitos.insert(digitos.size() - casas, QLatin1Char(','));
    }
    return negativo ? QLatin1Char('-') + digitos : digitos;
}

// Keeps "not informed" apart from zero: an absent value gives an empty field, a present zero gives
// "0,00".
QString opcional(const std::optional<NumeroEFD> &v, int casas)
{
    return v ? numero(*v, casas) : QString();
}

QString opcional(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QString();
}

// One row of the version table: a layout code with its first and last valid day. An invalid ate
// means the layout has no end date.
struct Versao {
    QString codigo;
    QDate de, ate;
};

// The table is read on the first call and kept for the life of the program. If loading throws, the
// static stays uninitialized and the next call tries again.
const QVector<Versao> &versoes()
{
    static const QVector<Versao> v = [] {
        iniciarRecursosSped();
        QVector<Versao> r;
        QFile f(QStringLiteral(":/sped/sped-efd-versoes.tsv"));
        if (!f.open(QIODevice::ReadOnly))
            throw ErroSPED("tabela de versões do leiaute EFD ausente");
        const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Starts at 1 because the first line is treated as a heading.
        for (int i = 1; i < linhas.size(); ++i) {
            // Trimming removes a trailing CR and also a trailing tab, so a row without an end date
            // arrives with two fields and gets an invalid ate.
            const QStringList c = linhas.at(i).trimmed().split(QLatin1Char('\t'));
            if (c.size() < 2)
                continue;
            r.append({c.at(0), QDate::fromString(c.at(1), Qt::ISODate),
                      c.size() > 2 ? QDate::fromString(c.at(2), Qt::ISODate) : QDate()});
        }
        return r;
    }();
    return v;
}

} // namespace

// Both ends of a range count as valid days, and the first matching row wins, so the order of the
// table decides if ranges overlap.
QString VersaoLayoutEFD(const QDate &d)
{
    for (const Versao &v : versoes())
        if (d >= v.de && (!v.ate.isValid() || d <= v.ate))
            return v.codigo;
    return QString();
}

TDAZuSPEDFiscal::TDAZuSPEDFiscal() = default;

// Deletes the temporaries of a run that was not finished. After a successful SaveFileTXT both
// pointers are empty, so the finished file stays.
TDAZuSPEDFiscal::~TDAZuSPEDFiscal()
{
    if (m_spool)
        m_spool->remove();
    if (m_saida)
        m_saida->remove();
}

// An empty or non-numeric COD_VER gives 0, which leaves out every field and block that depends on
// a minimum layout.
int TDAZuSPEDFiscal::versao() const
{
    return m_0000.COD_VER.toInt();
}

void TDAZuSPEDFiscal::IniciaGeracao()
{
    // Checked before anything is cleared, so a missing name leaves the previous state as it was.
    if (Arquivo.trimmed().isEmpty())
        throw ErroSPED("nome do arquivo EFD não informado");
    m_tem0000 = m_tem0005 = m_temH005 = false;
    m_0150.clear();
    m_0190.clear();
    m_0200.clear();
    m_unidades0190.clear();
    m_itens0200.clear();
    m_h010.clear();
    m_buffer.clear();
    m_contagem.clear();
    m_total = 0;
    m_qtdC100 = m_linhasC = 0;
    m_blocoCAberto = m_blocoCFechado = false;
    if (m_spool)
        m_spool->remove();
    m_saida.reset();
    QDir().mkpath(Path);
    m_spool = std::make_unique<QFile>(QDir(Path).filePath(Arquivo + QStringLiteral(".blococ.tmp")));
    if (!m_spool->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErroSPED(QStringLiteral("não foi possível criar %1: %2").arg(m_spool->fileName(), m_spool->errorString()).toStdString());
}

// Queues one block C line and counts it at once, by type and in m_linhasC. m_total is left alone
// until WriteBloco_C copies the spool. The first field must be the record code, since it is the
// key of the count.
void TDAZuSPEDFiscal::linha(const QStringList &campos)
{
    if (!m_spool)
        throw ErroSPED("geração do arquivo EFD não iniciada");
    m_buffer << QLatin1Char('|') + campos.join(QLatin1Char('|')) + QStringLiteral("|\r\n");
    ++m_contagem[campos.first()];
    ++m_linhasC;
    if (m_buffer.size() >= LinhasBuffer)
        descarrega();
}

void TDAZuSPEDFiscal::descarrega()
{
    if (!m_spool || m_buffer.isEmpty())
        return;
    for (const QString &l : m_buffer)
        if (m_spool->write(l.toLatin1()) < 0)
            throw ErroSPED(QStringLiteral("falha ao gravar %1: %2").arg(m_spool->fileName(), m_spool->errorString()).toStdString());
    m_buffer.clear();
}

// Writes the document and its children in file order: the C100, its C170 items, then its C190
// totals. The layout version is read while the lines are formatted, so Registro0000 has to be
// given before the first document.
void TDAZuSPEDFiscal::RegistroC100New(const platform::RegistroC100 &r)
{
    linha({QStringLiteral("C100"), QString::number(r.IND_OPER), QString::number(r.IND_EMIT), texto(r.COD_PART),
           texto(r.COD_MOD), QStringLiteral("%1").arg(r.COD_SIT, 2, 10, QLatin1Char('0')), texto(r.SER), texto(r.NUM_DOC),
           texto(r.CHV_NFE), data(r.DT_DOC), data(r.DT_E_S), opcional(r.VL_DOC, 2), opcional(r.IND_PGTO),
           opcional(r.VL_DESC, 2), opcional(r.VL_ABAT_NT, 2), opcional(r.VL_MERC, 2), opcional(r.IND_FRT),
           opcional(r.VL_FRT, 2), opcional(r.VL_SEG, 2), opcional(r.VL_OUT_DA, 2), opcional(r.VL_BC_ICMS, 2),
           opcional(r.VL_ICMS, 2), opcional(r.VL_BC_ICMS_ST, 2), opcional(r.VL_ICMS_ST, 2), opcional(r.VL_IPI, 2),
           opcional(r.VL_PIS, 2), opcional(r.VL_COFINS, 2), opcional(r.VL_PIS_ST, 2), opcional(r.VL_COFINS_ST, 2)});
    for (const RegistroC170 &i : r.itens) {
        QStringList c{QStringLiteral("C170"), QStringLiteral("%1").arg(i.NUM_ITEM, 3, 10, QLatin1Char('0')),
                      texto(i.COD_ITEM), texto(i.DESCR_COMPL), numero(i.QTD, 5), texto(i.UNID), numero(i.VL_ITEM, 2),
                      numero(i.VL_DESC, 2), QString::number(i.IND_MOV), texto(i.CST_ICMS), texto(i.CFOP),
                      texto(i.COD_NAT), numero(i.VL_BC_ICMS, 2), numero(i.ALIQ_ICMS, 2), numero(i.VL_ICMS, 2)};
        c << opcional(i.VL_BC_ICMS_ST, 2) << opcional(i.ALIQ_ST, 2) << opcional(i.VL_ICMS_ST, 2)
          << QString::number(i.IND_APUR);
        // the IPI, PIS and COFINS fields are not filled
        for (int k = 0; k < 17; ++k)
            c << QString();
        // The 17 blanks above hold positions 20 to 36, which puts COD_CTA in field 37; without
        // them it would land in field 20.
        c << texto(i.COD_CTA);
        if (versao() >= 14)
            c << QString(); // VL_ABAT_NT
        linha(c);
    }
    for (const RegistroC190 &a : r.analiticos)
        linha({QStringLiteral("C190"), texto(a.CST_ICMS), texto(a.CFOP), numero(a.ALIQ_ICMS, 2), numero(a.VL_OPR, 2),
               numero(a.VL_BC_ICMS, 2), numero(a.VL_ICMS, 2), numero(a.VL_BC_ICMS_ST, 2), numero(a.VL_ICMS_ST, 2),
               numero(a.VL_RED_BC, 2), numero(a.VL_IPI, 2), texto(a.COD_OBS)});
    ++m_qtdC100;
}

// Adds raw integers without looking at escala, so VL_ITEM and VL_INV must share one: 10,00 is
// 100000 at escala 4 but only 1000 at escala 2. The sum starts from the VL_INV the H005 was given,
// so a total already filled in there would be counted on top.
void TDAZuSPEDFiscal::RegistroH010New(const platform::RegistroH010 &r)
{
    if (!m_temH005)
        throw ErroSPED("registro H010 sem o H005");
    m_h010 << r;
    // H005 holds the sum of its lines (both four-decimal money).
    m_h005.VL_INV.raw += r.VL_ITEM.raw;
}

// Writes one line directly to the output file and counts it by type and in m_total, which the 0990
// and 9999 records are computed from.
void TDAZuSPEDFiscal::escreveNoArquivo(const QStringList &campos)
{
    if (!m_saida)
        throw ErroSPED("o bloco 0 deve ser escrito primeiro");
    if (m_saida->write((QLatin1Char('|') + campos.join(QLatin1Char('|')) + QStringLiteral("|\r\n")).toLatin1()) < 0)
        throw ErroSPED(QStringLiteral("falha ao gravar %1: %2").arg(m_saida->fileName(), m_saida->errorString()).toStdString());
    ++m_contagem[campos.first()];
    ++m_total;
}

void TDAZuSPEDFiscal::WriteBloco_0()
{
    if (!m_tem0000)
        throw ErroSPED("registro 0000 não informado");
    if (!m_spool)
        throw ErroSPED("geração do arquivo EFD não iniciada");
    m_saida = std::make_unique<QFile>(QDir(Path).filePath(Arquivo + QStringLiteral(".tmp")));
    if (!m_saida->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErroSPED(QStringLiteral("não foi possível criar %1: %2").arg(m_saida->fileName(), m_saida->errorString()).toStdString());
    // Block C's records are counted as they reach the spool; the file counts start afresh.
    const QMap<QString, int> doBlocoC = m_contagem;
    m_contagem.clear();
    const int inicio = m_total;
    const auto &r = m_0000;
    escreveNoArquivo({QStringLiteral("0000"), texto(r.COD_VER), QString::number(r.COD_FIN), data(DT_INI), data(DT_FIN),
                      texto(r.NOME), texto(r.CNPJ), texto(r.CPF), texto(r.UF), texto(r.IE), QString::number(r.COD_MUN),
                      texto(r.IM), texto(r.SUFRAMA), texto(r.IND_PERFIL), QString::number(r.IND_ATIV)});
    escreveNoArquivo({QStringLiteral("0001"), QStringLiteral("0")});
    if (m_tem0005) {
        const auto &e = m_0005;
        escreveNoArquivo({QStringLiteral("0005"), texto(e.FANTASIA), texto(e.CEP), texto(e.ENDERECO), texto(e.NUM),
                          texto(e.COMPL), texto(e.BAIRRO), texto(e.FONE), texto(e.FAX), texto(e.EMAIL)});
    }
    for (const auto &p : m_0150)
        escreveNoArquivo({QStringLiteral("0150"), texto(p.COD_PART), texto(p.NOME), texto(p.COD_PAIS), texto(p.CNPJ),
                          texto(p.CPF), texto(p.IE), QString::number(p.COD_MUN), texto(p.SUFRAMA), texto(p.ENDERECO),
                          texto(p.NUM), texto(p.COMPL), texto(p.BAIRRO)});
    for (const auto &u : m_0190)
        escreveNoArquivo({QStringLiteral("0190"), texto(u.UNID), texto(u.DESCR)});
    for (const auto &i : m_0200) {
        QStringList c{QStringLiteral("0200"), texto(i.COD_ITEM), texto(i.DESCR_ITEM), texto(i.COD_BARRA),
                      texto(i.COD_ANT_ITEM), texto(i.UNID_INV), texto(i.TIPO_ITEM), texto(i.COD_NCM), texto(i.EX_IPI),
                      texto(i.COD_GEN), texto(i.COD_LST), numero(i.ALIQ_ICMS, 2)};
        if (versao() >= 11)
            c << texto(i.CEST);
        escreveNoArquivo(c);
    }
    // The extra 1 is the 0990 line itself: with only 0000 and 0001 written before it, the record
    // says 3.
    escreveNoArquivo({QStringLiteral("0990"), QString::number(m_total - inicio + 1)});
    // Puts the block C counts back beside those of block 0, so that block 9 lists both.
    for (auto it = doBlocoC.begin(); it != doBlocoC.end(); ++it)
        m_contagem[it.key()] += it.value();
}

// Writes the opening record with indicator 1, meaning no data, and a closing record whose count of
// 2 is these two lines.
void TDAZuSPEDFiscal::blocoVazio(const QString &bloco)
{
    escreveNoArquivo({bloco + QStringLiteral("001"), QStringLiteral("1")});
    escreveNoArquivo({bloco + QStringLiteral("990"), QStringLiteral("2")});
}

void TDAZuSPEDFiscal::WriteBloco_B()
{
    // Block B exists from layout 013 (2019) on.
    if (versao() >= 13)
        blocoVazio(QStringLiteral("B"));
}

// Flushes the line buffer in every case, but builds the block only once the output file exists,
// and only once per run; m_blocoCFechado keeps a second call from copying the spool again.
void TDAZuSPEDFiscal::WriteBloco_C()
{
    descarrega();
    if (!m_saida || m_blocoCFechado)
        return; // called while filling: the documents are already on their way
    // Closing pushes out what QFile still buffers, so that reopening for reading sees every line.
    m_spool->close();
    escreveNoArquivo({QStringLiteral("C001"), m_qtdC100 > 0 ? QStringLiteral("0") : QStringLiteral("1")});
    if (!m_spool->open(QIODevice::ReadOnly))
        throw ErroSPED(QStringLiteral("não foi possível ler %1").arg(m_spool->fileName()).toStdString());
    while (!m_spool->atEnd()) {
        const QByteArray bloco = m_spool->read(1 << 16);
        if (m_saida->write(bloco) < 0)
            throw ErroSPED(QStringLiteral("falha ao gravar %1: %2").arg(m_saida->fileName(), m_saida->errorString()).toStdString());
    }
    m_spool->close();
    // The copy bypasses escreveNoArquivo, so its lines are added to the file total here; their
    // counts by type were already made in linha.
    m_total += m_linhasC;
    // The 2 stands for C001 and C990: a C100 with two C170 and one C190 is 4 lines, so C990 says
    // 6.
    escreveNoArquivo({QStringLiteral("C990"), QString::number(m_linhasC + 2)});
    m_blocoCFechado = true;
}

void TDAZuSPEDFiscal::WriteBloco_D()
{
    blocoVazio(QStringLiteral("D"));
}

void TDAZuSPEDFiscal::WriteBloco_E()
{
    blocoVazio(QStringLiteral("E"));
}

void TDAZuSPEDFiscal::WriteBloco_G()
{
    blocoVazio(QStringLiteral("G"));
}

void TDAZuSPEDFiscal::WriteBloco_H()
{
    if (!m_temH005) {
        blocoVazio(QStringLiteral("H"));
        return;
    }
    escreveNoArquivo({QStringLiteral("H001"), QStringLiteral("0")});
    escreveNoArquivo({QStringLiteral("H005"), data(m_h005.DT_INV), numero(m_h005.VL_INV, 2), texto(m_h005.MOT_INV)});
    for (const RegistroH010 &r : m_h010) {
        QStringList c{QStringLiteral("H010"), texto(r.COD_ITEM), texto(r.UNID), numero(r.QTD, 3), numero(r.VL_UNIT, 6),
                      numero(r.VL_ITEM, 2), QString::number(r.IND_PROP), texto(r.COD_PART), texto(r.TXT_COMPL),
                      texto(r.COD_CTA)};
        if (versao() >= 9)
            c << opcional(r.VL_ITEM_IR, 2);
        escreveNoArquivo(c);
    }
    // The 3 stands for H001, H005 and H990.
    escreveNoArquivo({QStringLiteral("H990"), QString::number(m_h010.size() + 3)});
}

void TDAZuSPEDFiscal::WriteBloco_K()
{
    // Block K exists from layout 010 (2016) on.
    if (versao() >= 10)
        blocoVazio(QStringLiteral("K"));
}

void TDAZuSPEDFiscal::WriteBloco_1()
{
    blocoVazio(QStringLiteral("1"));
}

void TDAZuSPEDFiscal::WriteBloco_9()
{
    escreveNoArquivo({QStringLiteral("9001"), QStringLiteral("0")});
    // Taken after 9001 is written, so that record is included. Working on a copy also keeps the
    // loop below from walking the map that escreveNoArquivo is changing.
    QMap<QString, int> tipos = m_contagem;
    tipos[QStringLiteral("9900")] = 0;
    tipos[QStringLiteral("9990")] = 1;
    tipos[QStringLiteral("9999")] = 1;
    // The 9900 key was inserted first so that size() includes it: there is one 9900 line per type,
    // the 9900 type among them.
    tipos[QStringLiteral("9900")] = tipos.size();
    for (auto it = tipos.begin(); it != tipos.end(); ++it)
        escreveNoArquivo({QStringLiteral("9900"), it.key(), QString::number(it.value())});
    // Counts 9001, the 9900 lines, 9990 and 9999: with 33 types the record says 36.
    escreveNoArquivo({QStringLiteral("9990"), QString::number(1 + tipos.size() + 2)});
    // The extra 1 is this line itself, which must be the last of the file.
    escreveNoArquivo({QStringLiteral("9999"), QString::number(m_total + 1)});
}

void TDAZuSPEDFiscal::SaveFileTXT()
{
    if (!m_saida)
        throw ErroSPED("o bloco 0 deve ser escrito primeiro");
    m_saida->close();
    const QString destino = QDir(Path).filePath(Arquivo);
    // QFile::rename does not overwrite an existing file, so an earlier output has to go first.
    QFile::remove(destino);
    if (!m_saida->rename(destino))
        throw ErroSPED(QStringLiteral("não foi possível gravar %1: %2").arg(destino, m_saida->errorString()).toStdString());
    // After the rename this QFile refers to the finished file, so keeping it would make the
    // destructor delete the result.
    m_saida.reset();
    if (m_spool) {
        m_spool->remove();
        m_spool.reset();
    }
}

} // namespace platform
