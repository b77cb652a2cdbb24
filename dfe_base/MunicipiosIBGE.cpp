/*
 * Loads the municipality table from tab-separated text and answers lookups by code or by state and
 * name. The two free functions get a table through tabela, either the built-in one or the last
 * file read, and search its hashes. Both hashes hold positions in m_itens, so ler fills all three
 * together. ChaveNome shapes names when loading and when searching, which is what makes the two
 * sides meet.
 */
#include "dfe_base/MunicipiosIBGE.h"

#include "dfe_base/EDAZuDFeException.h"
#include "platform/TextoUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// Stays outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void initRecursoMunicipios()
{
    Q_INIT_RESOURCE(DAZuDFeServicos);
}

namespace dfe {

namespace {
const QString kArquivoCache = QStringLiteral("DAZuIBGE.txt");

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw EDAZuDFeException(QStringLiteral("Não foi possível abrir a tabela de municípios ") + caminho +
                                QStringLiteral(": ") + f.errorString());
    return f.readAll();
}

// The table file for a folder or file argument; empty for the built-in table.
QString arquivoDaTabela(const QString &APathArqMun)
{
    const QString p = APathArqMun.trimmed();
    if (p.isEmpty())
        return {};
    const QFileInfo info(p);
    if (info.isFile())
        return info.absoluteFilePath();
    // A folder without this file, or a path that does not exist, gives an empty result and so the
    // built-in table.
    const QString cache = QDir(p).filePath(kArquivoCache);
    return QFileInfo::exists(cache) ? cache : QString();
}

const TMunicipiosIBGE &tabela(const QString &APathArqMun)
{
    const QString arquivo = arquivoDaTabela(APathArqMun);
    if (arquivo.isEmpty())
        return TMunicipiosIBGE::Padrao();
    // The last file read is kept while it is the one asked for.
    static QString ultimoArquivo;
    static TMunicipiosIBGE ultima;
    // A load that throws leaves the former table and its name in place, because both are assigned
    // only after reading succeeds. While the same path is asked for, the file is not read again.
    if (arquivo != ultimoArquivo) {
        ultima = TMunicipiosIBGE::CarregarArquivo(arquivo);
        ultimoArquivo = arquivo;
    }
    return ultima;
}
} // namespace

const TMunicipiosIBGE &TMunicipiosIBGE::Padrao()
{
    // Runs on first use; if it throws, the static stays unset and the next call tries again.
    static const TMunicipiosIBGE padrao = [] {
        initRecursoMunicipios();
        TMunicipiosIBGE t;
        QFile f(QStringLiteral(":/dfe/ibge-municipios.tsv"));
        if (!f.open(QIODevice::ReadOnly))
            throw EDAZuDFeException(QStringLiteral("Tabela de municípios embutida não encontrada"));
        t.ler(f.readAll(), QStringLiteral("tabela embutida"));
        return t;
    }();
    return padrao;
}

TMunicipiosIBGE TMunicipiosIBGE::CarregarArquivo(const QString &caminho)
{
    TMunicipiosIBGE t;
    t.ler(lerArquivo(caminho), caminho);
    return t;
}

void TMunicipiosIBGE::ler(const QByteArray &dados, const QString &origem)
{
    const QStringList linhas = QString::fromUtf8(dados).split(QLatin1Char('\n'));
    for (int n = 1; n < linhas.size(); ++n) { // line 0 is the header
        const QString linha = linhas[n].trimmed();
        if (linha.isEmpty())
            continue;
        const QStringList c = linha.split(QLatin1Char('\t'));
        bool ok = false;
        const int codigo = c.value(0).trimmed().toInt(&ok);
        // Columns after the third are ignored. Since n counts from 0, the message adds 1 to give
        // the line's number in the file.
        if (c.size() < 3 || !ok || c[1].trimmed().isEmpty())
            throw EDAZuDFeException(QStringLiteral("Tabela de municípios %1: linha %2 ilegível").arg(origem).arg(n + 1));
        const int i = int(m_itens.size());
        m_itens.push_back({codigo, c[1].trimmed(), c[2].trimmed().toUpper()});
        // For a repeated code, or a repeated state and name, the later line wins in the lookup,
        // though both rows stay in m_itens.
        m_porCodigo.insert(codigo, i);
        m_porNome.insert(m_itens.back().uf + QLatin1Char('|') + ChaveNome(m_itens.back().nome), i);
    }
}

QString TMunicipiosIBGE::ChaveNome(const QString &nome)
{
    QString r;
    // Form D splits an accented letter into base letter and combining mark, so dropping the marks
    // turns "São Paulo" into "SAO PAULO".
    const QString decomposto = nome.normalized(QString::NormalizationForm_D);
    r.reserve(decomposto.size());
    for (QChar ch : decomposto) {
        if (ch.category() == QChar::Mark_NonSpacing)
            continue;
        if (ch == QChar(0x2019) || ch == QChar(0x2018) || ch == QLatin1Char('`') || ch == QChar(0x00B4))
            ch = QLatin1Char('\'');
        r += ch.toUpper();
    }
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    return r.replace(brancos, QStringLiteral(" ")).trimmed();
}

const TMunicipioIBGE *TMunicipiosIBGE::PorCodigo(int codigo) const
{
    const auto it = m_porCodigo.constFind(codigo);
    return it == m_porCodigo.constEnd() ? nullptr : &m_itens[size_t(*it)];
}

const TMunicipioIBGE *TMunicipiosIBGE::PorNome(const QString &nome, const QString &uf) const
{
    const auto it = m_porNome.constFind(uf.trimmed().toUpper() + QLatin1Char('|') + ChaveNome(nome));
    return it == m_porNome.constEnd() ? nullptr : &m_itens[size_t(*it)];
}

QString ObterNomeMunicipio(int AcMun, QString &AxUF, const QString &APathArqMun, bool AGerarException)
{
    AxUF.clear();
    // The state is the code without its last five digits: 3550308 / 100000 = 35. The check comes
    // before any table is opened.
    if (!platform::validaCodigoUF(AcMun / 100000))
        return {};
    try {
        const TMunicipioIBGE *m = tabela(APathArqMun).PorCodigo(AcMun);
        if (!m)
            return {};
        AxUF = m->uf;
        return m->nome;
    } catch (const EDAZuDFeException &) {
        if (AGerarException)
            throw;
        return {};
    }
}

int ObterCodigoMunicipio(const QString &AxMun, const QString &AxUF, const QString &APathArqMun)
{
    try {
        const TMunicipioIBGE *m = tabela(APathArqMun).PorNome(AxMun, AxUF);
        return m ? m->codigo : 0;
    } catch (const EDAZuDFeException &) {
        return 0;
    }
}

} // namespace dfe
