/*
 * Reads groups, fields and attributes out of an XML text and converts the fields to typed values.
 * The text is put in Arquivo; rExtrai then picks a group below one already extracted and leaves it
 * in Grupo, where rCampo and rAtributo look. After AnalisarXml the same calls walk a libxml2 tree,
 * as long as Arquivo still equals the text that was parsed; otherwise they search the text itself.
 * Grupo is tied to its tree node by comparing it with m_grupoArvore. Failed lookups give empty
 * results, while unreadable dates and times raise.
 */
#include "dfe_base/dznLeitor.h"

#include "dfe_base/DAZuXmlDocument.h"
#include "dfe_base/dznAuxiliar.h"
#include "platform/Excecao.h"
#include "platform/TextoUtil.h"
#include "platform/Validador.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <libxml/tree.h>

namespace dfe {

namespace {
using TC = TdznTipoCampo;

// One hook shared by all readers. As a function-local static it is built on first use, whatever
// the order of static initialization.
TLeitor::TConversao &conversao()
{
    static TLeitor::TConversao c;
    return c;
}

QString trim(const QString &s)
{
    return platform::trimControle(s);
}

// Reads a fixed-width number at the 0-based inicio. mid() returns fewer characters near the end of
// s, so the size test rejects a cut-off part: the month at 5 in 2024-1 gives just 1 and raises.
// With obrigatoria false an unreadable part counts as 0, which hora uses for absent seconds.
int parte(const QString &s, int inicio, int tamanho, bool obrigatoria = true)
{
    bool ok = false;
    const QString t = s.mid(inicio, tamanho);
    const int v = t.toInt(&ok);
    if (!ok || t.size() != tamanho) {
        if (!obrigatoria)
            return 0;
        throw platform::EConvertError(QLatin1Char('\'') + s + QStringLiteral("' is not a valid date and time"));
    }
    return v;
}

QDate data(const QString &s, int ano, int mes, int dia)
{
    const QDate d(parte(s, ano, 4), parte(s, mes, 2), parte(s, dia, 2));
    if (!d.isValid())
        throw platform::EConvertError(QLatin1Char('\'') + s + QStringLiteral("' is not a valid date"));
    return d;
}

QTime hora(const QString &s, int h, int m, int seg, bool segundoOpcional)
{
    const QTime t(parte(s, h, 2), parte(s, m, 2), parte(s, seg, 2, !segundoOpcional));
    if (!t.isValid())
        throw platform::EConvertError(QLatin1Char('\'') + s + QStringLiteral("' is not a valid time"));
    return t;
}

QString nomeLocal(const xmlNode *n)
{
    return n && n->name ? QString::fromUtf8(reinterpret_cast<const char *>(n->name)) : QString();
}

// Next element after n in document order inside the subtree of base (base itself excluded).
xmlNode *proximo(xmlNode *n, xmlNode *base)
{
    // Goes down first, then to the next sibling, then up to the nearest ancestor that has one. The
    // climb ends at base, so siblings of base are not visited.
    if (n->children)
        return n->children;
    while (n && n != base) {
        if (n->next)
            return n->next;
        n = n->parent;
    }
    return nullptr;
}

xmlNode *proximoElemento(xmlNode *n, xmlNode *base)
{
    do
        n = proximo(n, base);
    while (n && n->type != XML_ELEMENT_NODE);
    return n;
}

// The first element (base itself included when it is one) that satisfies the test.
template <typename Teste>
xmlNode *procura(xmlNode *base, Teste teste)
{
    // base may be the document node, which is not an element; the walk then starts at its first
    // element.
    xmlNode *n = base->type == XML_ELEMENT_NODE ? base : proximoElemento(base, base);
    for (; n; n = proximoElemento(n, base))
        if (teste(n))
            return n;
    return nullptr;
}

QString textoDoNo(xmlNode *n)
{
    xmlChar *c = xmlNodeGetContent(n);
    const QString t = c ? QString::fromUtf8(reinterpret_cast<const char *>(c)) : QString();
    xmlFree(c);
    return t;
}

// An absent attribute and an empty one both give an empty string, which is why rAtributo asks
// temAtributo first.
QString atributo(xmlNode *n, const QString &nome)
{
    for (xmlAttr *a = n->properties; a; a = a->next)
        if (a->name && QString::fromUtf8(reinterpret_cast<const char *>(a->name)) == nome)
            return textoDoNo(reinterpret_cast<xmlNode *>(a));
    return {};
}

bool temAtributo(xmlNode *n, const QString &nome)
{
    for (xmlAttr *a = n->properties; a; a = a->next)
        if (a->name && QString::fromUtf8(reinterpret_cast<const char *>(a->name)) == nome)
            return true;
    return false;
}

QString xmlDoNo(xmlNode *n)
{
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf)
        return {};
    // Level 0 and format 0 add no indentation. The result is libxml2's own serialization, so
    // quotes and empty elements may differ from the text in Arquivo.
    xmlNodeDump(buf, n->doc, n, 0, 0);
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return t;
}

int casasDecimais(TC t)
{
    switch (t) {
    case TC::tcDe2: return 2;
    case TC::tcDe3: return 3;
    case TC::tcDe4: return 4;
    case TC::tcDe5: return 5;
    case TC::tcDe6: return 6;
    case TC::tcDe7: return 7;
    case TC::tcDe8: return 8;
    case TC::tcDe10: return 10;
    default: return -1;
    }
}
} // namespace

void TLeitor::DefinirConversao(TConversao c)
{
    conversao() = std::move(c);
}

bool TLeitor::CarregarArquivo(const QString &CaminhoArquivo)
{
    QFile f(CaminhoArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::EDAZuException(QStringLiteral("Não foi possível abrir o arquivo ") + CaminhoArquivo +
                                       QStringLiteral(": ") + f.errorString());
    const QByteArray bytes = f.readAll();
    QString texto;
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder dec(*bom);
        texto = dec(bytes);
    } else {
        QStringDecoder utf8(QStringConverter::Utf8);
        // The decoder works when its result is converted to QString, so hasError() has to be asked
        // after this assignment.
        texto = utf8(bytes);
        if (utf8.hasError())
            texto = platform::deWindows1252(bytes);
    }
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    QStringList linhas = texto.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A final line break leaves an empty last piece; dropping it keeps the loop below from adding
    // a blank line.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    // Grupo and the levels keep their old contents here; call AnalisarXml or rExtrai before
    // reading fields of the new text.
    Arquivo.clear();
    for (const QString &l : linhas)
        Arquivo += l + QStringLiteral("\r\n");
    return true;
}

void TLeitor::AnalisarXml()
{
    // The old tree goes first: if the parser raises, m_doc stays empty and the reader falls back
    // to text search.
    m_doc.reset();
    m_textoArvore.clear();
    m_doc.reset(AnalisarXmlSeguro(Arquivo.toUtf8(), true), xmlFreeDoc);
    m_textoArvore = Arquivo;
    m_nos.fill(nullptr);
    // libxml2 gives xmlDoc and xmlNode the same leading fields, such as type, children and next,
    // so the document can serve as the level 0 node. Fields of elements alone, such as properties,
    // must not be read from it.
    m_nos[0] = reinterpret_cast<xmlNode *>(m_doc.get());
    m_atual = m_nos[0];
    Grupo = Arquivo;
    m_grupoArvore = Grupo;
}

bool TLeitor::EmArvore() const
{
    return m_doc && Arquivo == m_textoArvore;
}

QString TLeitor::RaizNome() const
{
    return EmArvore() ? nomeLocal(xmlDocGetRootElement(m_doc.get())) : QString();
}

QString TLeitor::RaizNamespace() const
{
    if (!EmArvore())
        return {};
    const xmlNode *r = xmlDocGetRootElement(m_doc.get());
    return r->ns && r->ns->href ? QString::fromUtf8(reinterpret_cast<const char *>(r->ns->href)) : QString();
}

QStringList TLeitor::CaminhoGrupo() const
{
    QStringList caminho;
    if (!EmArvore() || Grupo != m_grupoArvore)
        return caminho;
    for (const xmlNode *n = m_atual; n && n->type == XML_ELEMENT_NODE; n = n->parent)
        caminho.prepend(nomeLocal(n));
    return caminho;
}

// The node of the current group in tree mode; usarArvore is false when the text is read instead
// (no tree, Arquivo changed, or Grupo set by the caller to a text of its own).
xmlNode *TLeitor::arvoreNo(bool &usarArvore)
{
    usarArvore = EmArvore();
    if (!usarArvore)
        return nullptr;
    // m_atual may be null here: after a failed rExtrai both texts are empty and equal. Null with
    // usarArvore true tells the caller that there is no group, so its lookup gives nothing instead
    // of turning to the text.
    if (Grupo == m_grupoArvore)
        return m_atual;
    if (Grupo == Arquivo)
        return m_nos[0];
    usarArvore = false;
    return nullptr;
}

QString TLeitor::rExtrai(int nivel, const QString &TagInicio, const QString &TagFim, int item)
{
    if (EmArvore()) {
        Grupo.clear();
        m_grupoArvore.clear();
        m_atual = nullptr;
        if (nivel < 1 || nivel >= NumeroNiveis)
            return {};
        // This level and the deeper ones belong to the group being replaced. If they stayed, a
        // miss here followed by rExtrai at nivel + 1 would search the former parent.
        for (int k = nivel; k < NumeroNiveis; ++k)
            m_nos[size_t(k)] = nullptr;
        xmlNode *base = m_nos[size_t(nivel - 1)];
        if (!base)
            return {};
        const QString nome = trim(TagInicio);
        int contador = 0;
        xmlNode *achado = nullptr;
        // The walk starts after base, so a group is not found inside itself, and covers all depths
        // below it. An item below 1 matches nothing.
        for (xmlNode *n = proximoElemento(base, base); n; n = proximoElemento(n, base))
            if (nomeLocal(n) == nome && ++contador == item) {
                achado = n;
                break;
            }
        if (!achado)
            return {};
        m_nos[size_t(nivel)] = achado;
        m_atual = achado;
        Grupo = xmlDoNo(achado);
        m_grupoArvore = Grupo;
        Nivel[nivel] = Grupo;
        return Grupo;
    }

    const QString inicio = trim(TagInicio);
    const QString fimTag = trim(TagFim).isEmpty() ? inicio : trim(TagFim);
    if (Nivel.size() < NumeroNiveis)
        Nivel = QStringList(QList<QString>(NumeroNiveis));
    Nivel[0] = Arquivo;
    Grupo.clear();
    if (nivel < 1 || nivel >= NumeroNiveis)
        return {};
    QString texto = Nivel[nivel - 1];

    const QString fechaA = QStringLiteral("</") + fimTag + QLatin1Char('>');
    const QString fechaB = QStringLiteral("</") + fimTag + QLatin1Char(':');
    // Each pass cuts the text after one closing tag, so item 3 skips two groups; item 1 or less
    // skips none.
    for (int i = 1; i < item; ++i) {
        const int p = texto.indexOf(fechaA);
        if (p < 0)
            return {};
        texto = texto.mid(p + fechaA.size());
    }

    int fim = texto.indexOf(fechaA);
    int tamanhoFim = fechaA.size();
    if (fim < 0) {
        fim = texto.indexOf(fechaB);
        tamanhoFim = fechaB.size();
    }
    if (fim < 0)
        return {};
    // The start tag must lie before the first closing tag; this limit keeps a later group from
    // being taken.
    const QString busca = texto.left(fim + tamanhoFim + 1);

    // The character after the name matters: without it det would also match detPag. The bare form
    // wins even when one with attributes stands earlier.
    int pos = busca.indexOf(QLatin1Char('<') + inicio + QLatin1Char('>'));
    if (pos < 0)
        pos = busca.indexOf(QLatin1Char('<') + inicio + QLatin1Char(' '));
    if (pos < 0)
        pos = busca.indexOf(QLatin1Char('<') + inicio + QLatin1Char(':'));
    if (pos < 0)
        return {};

    int fimGrupo = texto.indexOf(fechaA, pos);
    if (fimGrupo >= 0) {
        fimGrupo += fechaA.size();
    } else {
        fimGrupo = texto.indexOf(fechaB, pos);
        if (fimGrupo < 0)
            return {};
        fimGrupo += fechaB.size();
    }
    const QString resultado = platform::trimDireita(texto.mid(pos, fimGrupo - pos));
    Nivel[nivel] = resultado;
    Grupo = resultado;
    return resultado;
}

QString TLeitor::conteudo(TdznTipoCampo, const QString &TAG, const QString &TAGparada, bool &decodificado)
{
    decodificado = false;
    bool usarArvore = false;
    xmlNode *no = arvoreNo(usarArvore);
    if (usarArvore) {
        decodificado = true;
        if (!no)
            return {};
        const QString nome = trim(TAG);
        // The search includes the group's own element. TAGparada has no effect in the tree.
        xmlNode *campo = procura(no, [&](xmlNode *n) { return nomeLocal(n).compare(nome, Qt::CaseInsensitive) == 0; });
        return campo ? trim(textoDoNo(campo)) : QString();
    }

    const QString tag = trim(TAG).toUpper();
    const QString g = Grupo.toUpper();
    const QString abre = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString fecha = QStringLiteral("</") + tag + QLatin1Char('>');
    const int inicio = g.indexOf(abre);
    int limite;
    const QString parada = trim(TAGparada).toUpper();
    // With a stop tag, a field whose start tag comes later is not read: start at 55 and stop at 40
    // give an empty result. An absent stop tag sets no limit.
    if (!parada.isEmpty()) {
        limite = g.indexOf(QLatin1Char('<') + parada + QLatin1Char('>'));
        if (limite < 0)
            limite = inicio;
    } else {
        limite = g.indexOf(fecha);
    }

    QString conteudo;
    if (limite >= inicio) {
        int comeco = -1;
        if (inicio >= 0) {
            comeco = inicio + abre.size();
        } else if (limite >= 0) {
            // The plain start tag was not found, so it may carry attributes; the value then begins
            // after the last > before limite. With that > at 8 and the closing tag at 10, the
            // value is the one character at 9.
            const int gt = g.lastIndexOf(QLatin1Char('>'), limite - 1);
            if (gt >= 0)
                comeco = gt + 1;
        }
        if (comeco >= 0) {
            const int fim = g.indexOf(fecha, comeco);
            if (fim >= 0)
                conteudo = trim(Grupo.mid(comeco, fim - comeco));
        }
    }
    return conteudo;
}

Valor TLeitor::rCampo(TdznTipoCampo Tipo, const QString &TAG, const QString &TAGparada)
{
    const QString tag = trim(TAG).toUpper();
    bool decodificado = false;
    const QString conteudo = this->conteudo(Tipo, TAG, TAGparada, decodificado);

    // The hook gets the tag in upper case and the content before conversion. When it returns
    // false, v is dropped and the built-in conversion follows.
    if (const auto &c = conversao()) {
        Valor v;
        if (c(Tipo, tag, conteudo, v))
            return v;
    }

    switch (Tipo) {
    case TC::tcStr:
        // The tree has already decoded the entities. Decoding twice would change the value:
        // &amp;lt; in the file means the text &lt; and would become a plain <.
        return decodificado ? conteudo : ReverterFiltroTextoXML(conteudo);
    case TC::tcEsp:
        return conteudo;
    case TC::tcInt: {
        bool ok = false;
        const int v = platform::soNumeros(conteudo).toInt(&ok);
        return ok ? v : 0;
    }
    case TC::tcInt64: {
        bool ok = false;
        const qint64 v = platform::soNumeros(conteudo).toLongLong(&ok);
        return ok ? v : qint64(0);
    }
    case TC::tcDe2: case TC::tcDe3: case TC::tcDe4: case TC::tcDe5:
    case TC::tcDe6: case TC::tcDe7: case TC::tcDe8: case TC::tcDe10: {
        if (conteudo.isEmpty())
            return Decimal();
        QString t;
        // The content is read as digits whose last casas are decimals. For tcDe2, 12345 gives
        // 123.45, and 5 is padded to 05 and gives .05.
        if (FloatIsIntString) {
            const int casas = casasDecimais(Tipo);
            QString digitos = platform::soNumeros(conteudo);
            if (digitos.size() < casas)
                digitos = QString(casas - digitos.size(), QLatin1Char('0')) + digitos;
            t = digitos.left(digitos.size() - casas) + QLatin1Char('.') + digitos.right(casas);
        } else {
            t = conteudo;
            // The last comma or dot is the decimal separator and earlier ones are dropped:
            // 1.234,56 becomes 1234.56. A single separator counts as decimal, so 1.234 is not read
            // as a thousand.
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            const int ultimo = t.lastIndexOf(QLatin1Char('.'));
            if (ultimo >= 0)
                t = t.left(ultimo).remove(QLatin1Char('.')) + t.mid(ultimo);
        }
        return Decimal::ler(t).value_or(Decimal());
    }
    // The date types differ in where year, month and day begin: tcDat reads 2024-03-15, tcDatCFe
    // 20240315, tcDatVcto 15/03/2024 and tcDatBol 15032024. Empty content gives a null date.
    case TC::tcDat:
        return conteudo.isEmpty() ? QDate() : data(conteudo, 0, 5, 8);
    case TC::tcDatCFe:
        return conteudo.isEmpty() ? QDate() : data(conteudo, 0, 4, 6);
    case TC::tcDatVcto:
        return conteudo.isEmpty() ? QDate() : data(conteudo, 6, 3, 0);
    case TC::tcDatBol:
        return conteudo.isEmpty() ? QDate() : data(conteudo, 4, 2, 0);
    case TC::tcDatHor: {
        if (conteudo.isEmpty())
            return QDateTime();
        // Year first, as in 2024-03-15T10:20:30-03:00. What follows the seconds is ignored, so an
        // offset does not shift the time. A date without a time raises.
        if (!conteudo.contains(QLatin1Char('/')))
            return QDateTime(data(conteudo, 0, 5, 8), hora(conteudo, 11, 14, 17, true));
        const QDate d = data(conteudo, 6, 3, 0);
        // This is the character right after dd/MM/yyyy. With a T or a space there the time begins
        // at 11; in 15/03/202410:20 it begins at 10.
        const QChar c11 = conteudo.size() > 10 ? conteudo[10] : QChar();
        if (c11 == QLatin1Char('T') || c11 == QLatin1Char(' '))
            return QDateTime(d, hora(conteudo, 11, 14, 17, true));
        return QDateTime(d, hora(conteudo, 10, 13, 16, true));
    }
    case TC::tcDatHorCFe:
        if (conteudo.isEmpty())
            return QDateTime();
        return QDateTime(data(conteudo, 0, 4, 6), hora(conteudo, 8, 10, 12, false));
    case TC::tcHor:
        return conteudo.isEmpty() ? QTime(0, 0) : hora(conteudo, 0, 3, 6, false);
    case TC::tcHorCFe:
        return conteudo.isEmpty() ? QTime(0, 0) : hora(conteudo, 0, 2, 4, false);
    case TC::tcDe1:
    case TC::tcBoolStr:
    case TC::tcStrOrig:
    case TC::tcNumStr:
        break;
    }
    throw platform::EDAZuException(QStringLiteral("Tag <") + tag + QStringLiteral("> com conteúdo inválido. ") + conteudo);
}

QString TLeitor::rCampoCNPJCPF(const QString &TAGparada)
{
    QString r = rCampo(TC::tcStr, QStringLiteral("CNPJ"), TAGparada).toString();
    if (trim(r).isEmpty())
        r = rCampo(TC::tcStr, QStringLiteral("CPF"), TAGparada).toString();
    return r;
}

QString TLeitor::rAtributo(const QString &Atributo, const QString &Tag)
{
    const QString nome = trim(Atributo);
    if (nome.isEmpty())
        return {};
    bool usarArvore = false;
    xmlNode *no = arvoreNo(usarArvore);
    if (usarArvore) {
        if (!no)
            return {};
        // "Reference URI=" names the element and its attribute.
        QString att = nome;
        if (att.endsWith(QLatin1Char('=')))
            att.chop(1);
        att = att.trimmed();
        QString elemento = trim(Tag);
        if (att.contains(QLatin1Char(' '))) {
            if (elemento.isEmpty())
                elemento = att.section(QLatin1Char(' '), 0, 0);
            att = att.section(QLatin1Char(' '), -1);
        }
        xmlNode *inicio = no;
        if (!elemento.isEmpty()) {
            inicio = procura(no, [&](xmlNode *n) { return nomeLocal(n) == elemento; });
            if (!inicio)
                return {};
        }
        xmlNode *dono = nullptr;
        // The walk goes on to the end of the group, so the attribute may come from a later element
        // than the one named. The type test is needed because no can be the document node, which
        // has no attribute list.
        for (xmlNode *n = inicio; n && !dono; n = proximoElemento(n, no))
            if (n->type == XML_ELEMENT_NODE && temAtributo(n, att))
                dono = n;
        return dono ? atributo(dono, att).trimmed() : QString();
    }
    auto procura = [&](int de) -> int {
        if (nome.endsWith(QLatin1Char('=')))
            return Grupo.indexOf(nome, de);
        int p = Grupo.indexOf(nome + QLatin1Char('='), de);
        if (p < 0)
            p = Grupo.indexOf(nome + QLatin1Char(' '), de);
        return p;
    };
    int p = procura(0);
    const QString tag = trim(Tag);
    // An occurrence before the tag belongs to something earlier, so the search is repeated from
    // the tag onwards.
    if (!tag.isEmpty()) {
        const int pt = Grupo.indexOf(tag);
        if (pt >= 0 && p >= 0 && p < pt)
            p = procura(pt);
    }
    if (p < 0)
        return {};
    const int de = p + nome.size();
    const int aspas = Grupo.indexOf(QLatin1Char('"'), de);
    const int apostrofo = Grupo.indexOf(QLatin1Char('\''), de);
    int abre;
    QChar marca;
    // The nearer of the two quote marks opens the value and the same kind closes it, so a="it's"
    // gives it's.
    if (apostrofo >= 0 && (aspas < 0 || apostrofo < aspas)) {
        abre = apostrofo;
        marca = QLatin1Char('\'');
    } else if (aspas >= 0) {
        abre = aspas;
        marca = QLatin1Char('"');
    } else {
        return {};
    }
    const int fecha = Grupo.indexOf(marca, abre + 1);
    if (fecha < 0)
        return {};
    const QString valor = platform::trimEsquerda(Grupo.mid(abre + 1, fecha - abre - 1));
    return valor.isEmpty() ? QString() : ReverterFiltroTextoXML(valor);
}

int TLeitor::PosLast(const QString &SubStr, const QString &S)
{
    if (SubStr.isEmpty())
        return 0;
    int ultimo = -1;
    int p = S.indexOf(SubStr);
    while (p >= 0) {
        ultimo = p;
        // Stepping by one lets matches overlap: aa in aaa is found at 0 and 1, and the result is
        // 2.
        p = S.indexOf(SubStr, p + 1);
    }
    return ultimo + 1;
}

void TLeitor::GroupStore()
{
    m_pilhaGrupos.append(Grupo);
    bool usarArvore = false;
    m_pilhaNos.push_back(arvoreNo(usarArvore));
}

void TLeitor::GroupRestore()
{
    if (m_pilhaGrupos.isEmpty()) {
        Grupo = Arquivo;
        return;
    }
    Grupo = m_pilhaGrupos.takeLast();
    xmlNode *no = m_pilhaNos.back();
    m_pilhaNos.pop_back();
    // Ties the restored text to its node again, since m_grupoArvore may by now describe another
    // group. The levels stay as they are, so rExtrai still starts from the groups last extracted.
    if (EmArvore() && Grupo != Arquivo) {
        m_grupoArvore = Grupo;
        m_atual = no;
    }
}

} // namespace dfe
