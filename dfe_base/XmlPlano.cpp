/*
 * Scans a restricted XML text once into two flat arrays, nodes in document order and their
 * attributes, both held as byte offsets, and writes any element out again in canonical form or in
 * libxml2's saved form. LerDocumento or LerFragmento comes first; each checks size and framing,
 * runs the scan and hands out an object only when the whole text was accepted. The scan also flags
 * nodes whose source bytes already have the output form. Canonico and Gravar copy the source where
 * those flags allow and otherwise walk the nodes through escrever. The offsets point into the
 * caller's buffer, which has to stay alive and unchanged.
 */
#include "dfe_base/XmlPlano.h"

#include <algorithm>
#include <cstring>

namespace dfe {

namespace {

// Limits well inside libxml2's own (depth 256, names of 50 000 bytes, text of 10 MB), so a
// document this reader takes is one the tree parser takes too.
constexpr int kProfundidadeMaxima = 200;
constexpr int kNomeMaximo = 1000;
// Offsets, lengths and node indices are stored as int; this bound of 8 388 608 bytes keeps them in
// range.
constexpr int kTamanhoMaximo = 8 * 1024 * 1024;

// Carriage return is left out although XML counts it as a blank, so one inside a tag or outside
// the root fails the scan.
bool branco(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// ASCII only and without the colon: a prefixed name stops at its colon, and the check on what may
// follow a name then refuses the text.
bool inicioNome(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool caractereNome(char c)
{
    return inicioNome(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Length of one of the five predefined entity references at p, or 0; `valor` gets its character.
int entidade(const char *p, const char *fim, char &valor)
{
    struct Ref {
        const char *texto;
        int tamanho;
        char valor;
    };
    static const Ref refs[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};
    // The length test comes before memcmp so that a reference cut short by the end of the text is
    // not read past it. `valor` is left untouched when the result is 0.
    for (const Ref &r : refs)
        if (fim - p >= r.tamanho && std::memcmp(p, r.texto, size_t(r.tamanho)) == 0) {
            valor = r.valor;
            return r.tamanho;
        }
    return 0;
}

// Length of one well-formed UTF-8 sequence at p that is an XML character above U+007F, or 0.
int utf8(const unsigned char *p, const unsigned char *fim)
{
    const unsigned c = p[0];
    int n;
    unsigned cp;
    // C0, C1 and F5 upwards can only begin overlong forms or values past U+10FFFF, and 80 to BF
    // are continuation bytes, so none of them may lead a sequence.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (fim - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Smallest code point that needs each length, indexed by that length. E0 80 80 decodes to 0,
    // below 0x800, and is refused as overlong; surrogates and the two noncharacters are refused in
    // the same test.
    static const unsigned minimo[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimo[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
        return 0;
    return n;
}

// Length of one character at p that is not markup: a tab, a line feed, printable ASCII or a well-formed
// UTF-8 XML character; 0 for anything else (control characters, carriage return, bad UTF-8).
int caractere(const char *p, const char *fim)
{
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x80)
        return utf8(reinterpret_cast<const unsigned char *>(p), reinterpret_cast<const unsigned char *>(fim));
    return (c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n' ? 1 : 0;
}

// A namespace name the canonicaliser takes as absolute: scheme, colon, and plain URI characters
// with at most one fragment mark.
bool uriAbsoluta(const char *p, const char *fim)
{
    if (p == fim || !((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')))
        return false;
    while (p != fim && *p != ':') {
        const char c = *p++;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '.' ||
              c == '-'))
            return false;
    }
    // Steps over the colon; a text with no colon, or with nothing after it, is not taken.
    if (p == fim || ++p == fim)
        return false;
    bool fragmento = false;
    for (; p != fim; ++p) {
        const char c = *p;
        // Only the first mark is let through here. A second one falls to the character test below,
        // which refuses it: urn:a#b passes and urn:a#b#c does not.
        if (c == '#' && !fragmento) {
            fragmento = true;
            continue;
        }
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
              c == '_' || c == '~' || c == '-'))
            return false;
    }
    return true;
}

void acrescentar(std::string &saida, QByteArrayView v)
{
    saida.append(v.data(), size_t(v.size()));
}

// Escapes of canonical XML and of libxml2's writer. In text both escape & < >; in attribute values
// the canonical form escapes & < " and the writer & < > ".
void escapar(std::string &saida, char c, bool canonico, bool atributo)
{
    switch (c) {
    case '&': saida.append("&amp;", 5); return;
    case '<': saida.append("&lt;", 4); return;
    case '>':
        if (!(canonico && atributo)) {
            saida.append("&gt;", 4);
            return;
        }
        break;
    case '"':
        if (atributo) {
            saida.append("&quot;", 6);
            return;
        }
        break;
    default: break;
    }
    saida.push_back(c);
}

// A raw text or attribute value decoded (references, and blanks of an attribute normalised to a
// space) and escaped again.
void reescrever(std::string &saida, const char *p, const char *fim, bool canonico, bool atributo)
{
    // Relies on the scan having accepted every reference in the span, so entidade returns at least
    // 4 and the loop advances. Bytes of a multi-byte character go through one at a time unchanged,
    // since escapar reacts only to ASCII. In text, &apos; comes out as a bare apostrophe, while
    // &lt; is decoded and escaped back to &lt;.
    while (p < fim) {
        char c = *p;
        if (c == '&') {
            p += entidade(p, fim, c);
        } else {
            ++p;
            if (atributo && (c == '\t' || c == '\n'))
                c = ' ';
        }
        escapar(saida, c, canonico, atributo);
    }
}

} // namespace

// The declaration is compared byte for byte, so single quotes or a lowercase utf-8 give an empty
// result. The size is tested before the constructor narrows it to int, and the scan starts right
// behind the declaration, at offset 38.
std::optional<XmlPlano> XmlPlano::LerDocumento(const QByteArray &xml)
{
    if (xml.size() > kTamanhoMaximo || !xml.startsWith(kDeclaracaoUtf8))
        return std::nullopt;
    XmlPlano x(xml);
    if (!x.ler(int(kDeclaracaoUtf8.size())))
        return std::nullopt;
    return x;
}

// The scan itself would tolerate blanks around the root; the tests on the first and last
// characters are what keep them out of a fragment. They also refuse an empty text.
std::optional<XmlPlano> XmlPlano::LerFragmento(const QByteArray &xml)
{
    if (xml.size() > kTamanhoMaximo || !xml.startsWith('<') || !xml.endsWith('>'))
        return std::nullopt;
    XmlPlano x(xml);
    if (!x.ler(0))
        return std::nullopt;
    return x;
}

// One pass without recursion: `abertos` holds the indices of the elements still open, the
// innermost last. A false return can leave the arrays half filled, which is harmless because both
// callers then discard the object.
bool XmlPlano::ler(int inicio)
{
    const char *const p = m_p;
    const int n = m_n;
    // Only estimates to spare reallocations; denser markup makes the vectors grow.
    m_nos.reserve(size_t(n / 16));
    m_atributos.reserve(size_t(n / 64));
    std::vector<int> abertos;
    abertos.reserve(32);
    bool raizLida = false;
    int i = inicio;
    while (i < n) {
        if (p[i] == '<') {
            if (i + 1 >= n)
                return false;
            if (p[i + 1] == '/') {
                if (abertos.empty())
                    return false;
                const No &aberto = m_nos[size_t(abertos.back())];
                int b = i + 2;
                while (b < n && caractereNome(p[b]))
                    ++b;
                // Lengths are compared first, so memcmp stays within both names.
                if (b - (i + 2) != aberto.fimTexto - aberto.ini ||
                    std::memcmp(p + i + 2, p + aberto.ini, size_t(b - (i + 2))) != 0)
                    return false;
                const int nomeFim = b;
                while (b < n && branco(p[b]))
                    ++b;
                if (b >= n || p[b] != '>')
                    return false;
                No &fechado = m_nos[size_t(abertos.back())];
                // Closing fixes the subtree as the index range from the element up to `fim`. In
                // <a><b>x</b></a> the nodes are a=0, b=1 and the text=2; closing b sets its `fim`
                // to 3, and closing a gives 3 as well.
                fechado.fim = int(m_nos.size());
                fechado.fechamento = i;
                fechado.brutoFim = b + 1;
                // True only when no blank stands between the name and '>': </a > is accepted but
                // has to be rewritten.
                fechado.fimLiteral = b == nomeFim;
                abertos.pop_back();
                i = b + 1;
                continue;
            }
            if (n - i > 9 && std::memcmp(p + i, "<![CDATA[", 9) == 0) {
                if (abertos.empty() || !cdata(i))
                    return false;
                // cdata() has just appended the section's node, whose text ends where the three
                // characters of "]]>" begin.
                i = m_nos.back().fimTexto + 3;
                continue;
            }
            // Comments, processing instructions and declarations all start otherwise.
            if (!inicioNome(p[i + 1]) || (abertos.empty() && raizLida) || int(abertos.size()) >= kProfundidadeMaxima)
                return false;
            No no{};
            no.elemento = true;
            no.bruto = i;
            no.ini = i + 1;
            // The flags start true and each check below can only clear them, so one deviation
            // anywhere in the tag is enough to force a rewrite.
            no.inicioLiteral = no.fimLiteral = no.ordenado = true;
            int anterior = -1; // last attribute other than the namespace, for the order
            int b = no.ini;
            while (b < n && caractereNome(p[b]))
                ++b;
            no.fimTexto = b;
            if (b - no.ini > kNomeMaximo)
                return false;
            no.atributos = int(m_atributos.size());
            no.xmlns = -1;
            bool vazio = false;
            for (;;) {
                const int antes = b;
                while (b < n && branco(p[b]))
                    ++b;
                if (b >= n)
                    return false;
                if (p[b] == '>') {
                    no.inicioLiteral = no.inicioLiteral && b == antes;
                    ++b;
                    break;
                }
                if (p[b] == '/') {
                    if (b + 1 < n && p[b + 1] == '>') {
                        b += 2;
                        vazio = true;
                        // Both output forms write <a/> as <a></a>, so a self-closed element can't
                        // be copied.
                        no.inicioLiteral = false;
                        break;
                    }
                    return false;
                }
                // Something other than a blank right after the previous value, as in a="1"b="2",
                // is refused here.
                if (b == antes || !inicioNome(p[b]))
                    return false;
                // A copyable tag has exactly one space before each attribute. Two spaces or a line
                // feed are valid input but clear the flag.
                no.inicioLiteral = no.inicioLiteral && b == antes + 1 && p[antes] == ' ';
                Atributo a{};
                a.nome = b;
                while (b < n && caractereNome(p[b]))
                    ++b;
                a.nomeFim = b;
                if (a.nomeFim - a.nome > kNomeMaximo)
                    return false;
                while (b < n && branco(p[b]))
                    ++b;
                if (b >= n || p[b] != '=')
                    return false;
                ++b;
                while (b < n && branco(p[b]))
                    ++b;
                if (b >= n || (p[b] != '"' && p[b] != '\''))
                    return false;
                // The quote has to sit one place past the end of the name, which leaves room for
                // '=' alone, and has to be a double one.
                no.inicioLiteral = no.inicioLiteral && b == a.nomeFim + 1 && p[b] == '"';
                const char aspas = p[b++];
                a.valor = b;
                a.simples = true;
                while (b < n && p[b] != aspas) {
                    const auto c = static_cast<unsigned char>(p[b]);
                    if (c == '<')
                        return false;
                    if (c == '&') {
                        char v;
                        const int t = entidade(p + b, p + n, v);
                        if (!t)
                            return false;
                        a.simples = false;
                        b += t;
                    } else {
                        const int t = caractere(p + b, p + n);
                        if (!t)
                            return false;
                        // These characters are valid but change on output: a tab or line feed
                        // becomes a space, '>' is escaped by the writer, and '"', possible only
                        // between single quotes, becomes &quot;.
                        if (c == '\t' || c == '\n' || c == '>' || c == '"')
                            a.simples = false;
                        b += t;
                    }
                }
                if (b >= n)
                    return false;
                a.valorFim = b++;
                const QByteArrayView nome = trecho(a.nome, a.nomeFim);
                // The new attribute is appended only further down, so this compares it with the
                // earlier ones of the same element. XML forbids duplicates, and the sort in abrir
                // depends on names being distinct.
                for (int k = no.atributos; k < int(m_atributos.size()); ++k)
                    if (trecho(m_atributos[size_t(k)].nome, m_atributos[size_t(k)].nomeFim) == nome)
                        return false;
                no.inicioLiteral = no.inicioLiteral && a.simples;
                if (nome == "xmlns") {
                    // An empty name fails too, so xmlns="" is refused. A default namespace once
                    // declared can therefore be replaced further down but not undone, and an empty
                    // view can stand for "none".
                    if (!a.simples || !uriAbsoluta(p + a.valor, p + a.valorFim))
                        return false;
                    no.xmlns = int(m_atributos.size());
                    // The writer puts the declaration first.
                    no.inicioLiteral = no.inicioLiteral && no.xmlns == no.atributos;
                } else {
                    if (anterior >= 0) {
                        const QByteArrayView ant = trecho(m_atributos[size_t(anterior)].nome,
                                                          m_atributos[size_t(anterior)].nomeFim);
                        const int c = std::memcmp(ant.data(), nome.data(), size_t(std::min(ant.size(), nome.size())));
                        // When one name is a prefix of the other the shorter comes first, so Id
                        // goes before IdX. The namespace declaration takes no part, since it is
                        // written ahead of the others.
                        no.ordenado = no.ordenado && (c < 0 || (c == 0 && ant.size() < nome.size()));
                    }
                    anterior = int(m_atributos.size());
                }
                m_atributos.push_back(a);
            }
            no.atributosFim = int(m_atributos.size());
            // The parent has already resolved its own namespace, so inheritance takes one step and
            // no walk up the ancestors.
            const int nsAcima = abertos.empty() ? -1 : m_nos[size_t(abertos.back())].nsEfetivo;
            no.nsEfetivo = no.xmlns >= 0 ? no.xmlns : nsAcima;
            // A declaration of the namespace already in scope is dropped by the canonical form.
            no.nsRepetido = no.xmlns >= 0 && nsAcima >= 0 &&
                            trecho(m_atributos[size_t(nsAcima)].valor, m_atributos[size_t(nsAcima)].valorFim) ==
                                trecho(m_atributos[size_t(no.xmlns)].valor, m_atributos[size_t(no.xmlns)].valorFim);
            // Provisional values for an element without children or end tag. They stay for <a/>;
            // otherwise the branch for the end tag overwrites `fim`, `fechamento` and `brutoFim`.
            no.fim = int(m_nos.size()) + 1;
            no.corpo = no.fechamento = no.brutoFim = b;
            // The index is taken before the node is appended, so it is the one the node is about
            // to get.
            if (!vazio)
                abertos.push_back(int(m_nos.size()));
            m_nos.push_back(no);
            raizLida = true;
            i = b;
            continue;
        }
        const int a = i;
        bool simples = true;
        while (i < n && p[i] != '<') {
            const auto c = static_cast<unsigned char>(p[i]);
            if (c == '&') {
                char v;
                const int t = entidade(p + i, p + n, v);
                if (!t)
                    return false;
                simples = false;
                i += t;
            } else if (c == '>') {
                // XML forbids "]]>" in text. Counting from the start of the run keeps the look
                // back from reaching into the markup before it.
                if (i - a >= 2 && p[i - 1] == ']' && p[i - 2] == ']')
                    return false;
                // A bare '>' is accepted, but both output forms write &gt;, so the run can't be
                // copied.
                simples = false;
                ++i;
            } else {
                const int t = caractere(p + i, p + n);
                if (!t)
                    return false;
                i += t;
            }
        }
        if (abertos.empty()) {
            // Outside the root only blanks, which the writer drops.
            for (int k = a; k < i; ++k)
                if (!branco(p[k]))
                    return false;
            continue;
        }
        No texto{};
        texto.ini = a;
        texto.fimTexto = i;
        // A text is a subtree of one node, which lets range loops treat it like an element.
        texto.fim = int(m_nos.size()) + 1;
        texto.simples = simples;
        texto.xmlns = texto.nsEfetivo = -1;
        m_nos.push_back(texto);
    }
    // Fails a text with no root as well as one that ends with elements still open.
    return raizLida && abertos.empty();
}

// A CDATA section at p[i]: its characters as they stand, up to the first "]]>". An empty one, and
// one right after another (libxml2 joins them), are left to the tree.
bool XmlPlano::cdata(int i)
{
    if (!m_nos.empty() && m_nos.back().cdata && m_nos.back().fimTexto + 3 == i)
        return false;
    const char *const p = m_p;
    const int n = m_n;
    const int a = i + 9;
    int b = a;
    for (;;) {
        if (b >= n)
            return false;
        // A lone ']' or a "]]" followed by something else is content and goes on to the character
        // test.
        if (p[b] == ']' && n - b >= 3 && p[b + 1] == ']' && p[b + 2] == '>')
            break;
        const int t = caractere(p + b, p + n);
        if (!t)
            return false;
        b += t;
    }
    if (b == a)
        return false;
    No no{};
    no.ini = a;
    no.fimTexto = b;
    no.fim = int(m_nos.size()) + 1;
    no.xmlns = no.nsEfetivo = -1;
    no.cdata = true;
    m_nos.push_back(no);
    return true;
}

// A subtree is a contiguous index range, so a linear scan finds matches at any depth in document
// order.
int XmlPlano::Procurar(QByteArrayView nome, int dentroDe) const
{
    for (int k = dentroDe; k < m_nos[size_t(dentroDe)].fim; ++k) {
        const No &no = m_nos[size_t(k)];
        // Texts keep their span in the same two fields, so without the `elemento` test a text
        // reading "a" would match the name "a".
        if (no.elemento && trecho(no.ini, no.fimTexto) == nome)
            return k;
    }
    return -1;
}

QByteArrayView XmlPlano::nsEmEscopo(int elemento) const
{
    const int a = m_nos[size_t(elemento)].nsEfetivo;
    if (a < 0)
        return {};
    return trecho(m_atributos[size_t(a)].valor, m_atributos[size_t(a)].valorFim);
}

// With two entries for the same element the first wins. The pointer leads into the caller's
// vector.
const XmlPlano::Conteudo *XmlPlano::conteudoDe(int elemento, const std::vector<Conteudo> &conteudos) const
{
    for (const Conteudo &c : conteudos)
        if (c.elemento == elemento)
            return &c;
    return nullptr;
}

bool XmlPlano::comoVeio(int de, int ate, bool canonico) const
{
    for (int k = de; k < ate; ++k) {
        const No &no = m_nos[size_t(k)];
        // CDATA survives in the saved form but turns into escaped text in the canonical one. Text
        // has the same escapes in both, so `simples` alone decides. An element needs both tags
        // literal, and for the canonical form also sorted attributes and no repeated namespace.
        const bool ok = no.cdata      ? !canonico
                        : !no.elemento ? no.simples
                                       : no.inicioLiteral && no.fimLiteral && (!canonico || (no.ordenado && !no.nsRepetido));
        if (!ok)
            return false;
    }
    return true;
}

void XmlPlano::Canonico(int elemento, std::string &saida, const std::vector<Conteudo> &conteudos) const
{
    // Where everything below the apex is already in canonical form (the usual output of the fiscal
    // writers), only the apex's start tag is written and the rest is copied.
    const No &no = m_nos[size_t(elemento)];
    // The apex is left out of the check because its start tag may need a namespace declared above
    // it. For b in <r xmlns="urn:a"><b><c>1</c></b></r>, abrir writes <b xmlns="urn:a"> and the
    // bytes <c>1</c></b> are copied. Its end tag is part of the copy and so has to be literal; an
    // apex without children goes through escrever.
    if (conteudos.empty() && no.fim > elemento + 1 && no.fimLiteral && comoVeio(elemento + 1, no.fim, true)) {
        std::vector<int> ordem;
        abrir<true>(elemento, saida, {}, ordem);
        saida.append(m_p + no.corpo, size_t(no.brutoFim - no.corpo));
        return;
    }
    escrever<true>(elemento, saida, conteudos, -1, {});
}

void XmlPlano::Gravar(int elemento, std::string &saida, const std::vector<Conteudo> &conteudos, int antesDoFimDe,
                      QByteArrayView inserir) const
{
    // Already in the writer's form: copied, with the insertion spliced in.
    const No &no = m_nos[size_t(elemento)];
    if (conteudos.empty() && comoVeio(elemento, no.fim, false)) {
        // The default of -1 fails this test because element indices start at 0, and the whole
        // element is then copied in one piece.
        const bool dentro = antesDoFimDe >= elemento && antesDoFimDe < no.fim;
        // Every node in the range passed comoVeio, so none is self-closed and `fechamento` is the
        // offset of a real "</". The index has to be an element's, as texts carry no such offset.
        const int corte = dentro ? m_nos[size_t(antesDoFimDe)].fechamento : no.brutoFim;
        saida.append(m_p + no.bruto, size_t(corte - no.bruto));
        if (dentro) {
            acrescentar(saida, inserir);
            saida.append(m_p + corte, size_t(no.brutoFim - corte));
        }
        return;
    }
    escrever<false>(elemento, saida, conteudos, antesDoFimDe, inserir);
}

void XmlPlano::atributo(const Atributo &a, std::string &saida, bool canonico) const
{
    saida.push_back(' ');
    acrescentar(saida, trecho(a.nome, a.nomeFim));
    saida.append("=\"", 2);
    // A simple value holds nothing that either form escapes, not even a double quote, so it can be
    // copied between double quotes even if it came in single ones.
    if (a.simples)
        acrescentar(saida, trecho(a.valor, a.valorFim));
    else
        reescrever(saida, m_p + a.valor, m_p + a.valorFim, canonico, true);
    saida.push_back('"');
}

// The start tag of an element; `acima` is the default namespace the canonical form has written
// above it. Returns the one in scope here.
template <bool canonico>
QByteArrayView XmlPlano::abrir(int k, std::string &saida, QByteArrayView acima, std::vector<int> &ordem) const
{
    const No &no = m_nos[size_t(k)];
    saida.push_back('<');
    acrescentar(saida, trecho(no.ini, no.fimTexto));
    QByteArrayView ns;
    if constexpr (canonico) {
        // The default namespace is written where it differs from the one written above;
        // the apex writes the one in scope. Attributes follow in name order.
        ns = nsEmEscopo(k);
        // escrever and Canonico pass an empty `acima` for the apex, so a namespace inherited from
        // outside the subset is written there. A child in the same namespace then compares equal
        // and writes nothing. uriAbsoluta admits no character that needs escaping, so the name
        // goes out raw.
        if (ns != acima) {
            saida.append(" xmlns=\"", 8);
            acrescentar(saida, ns);
            saida.push_back('"');
        }
        // The vector belongs to the caller and is only cleared, so its storage is reused from one
        // element to the next.
        ordem.clear();
        for (int a = no.atributos; a < no.atributosFim; ++a)
            if (a != no.xmlns)
                ordem.push_back(a);
        // Byte order, not alphabetical order: Id (0x49) sorts before a (0x61).
        std::sort(ordem.begin(), ordem.end(), [&](int x, int y) {
            const Atributo &ax = m_atributos[size_t(x)];
            const Atributo &ay = m_atributos[size_t(y)];
            const int tx = ax.nomeFim - ax.nome, ty = ay.nomeFim - ay.nome;
            const int c = std::memcmp(m_p + ax.nome, m_p + ay.nome, size_t(std::min(tx, ty)));
            return c < 0 || (c == 0 && tx < ty);
        });
        for (int a : ordem)
            atributo(m_atributos[size_t(a)], saida, true);
    } else {
        // The namespace declaration first, then the attributes as they came.
        if (no.xmlns >= 0)
            atributo(m_atributos[size_t(no.xmlns)], saida, false);
        for (int a = no.atributos; a < no.atributosFim; ++a)
            if (a != no.xmlns)
                atributo(m_atributos[size_t(a)], saida, false);
    }
    saida.push_back('>');
    return ns;
}

// Walks the index range without recursion. Start tags are written when a node is reached, and
// `abertos` remembers which end tags are still owed.
template <bool canonico>
void XmlPlano::escrever(int elemento, std::string &saida, const std::vector<Conteudo> &conteudos, int antesDoFimDe,
                        QByteArrayView inserir) const
{
    struct Aberto {
        int no;
        QByteArrayView ns; // default namespace the canonical form has written here
    };
    std::vector<Aberto> abertos;
    abertos.reserve(32);
    std::vector<int> ordem;
    auto fechar = [&](int no) {
        // The insertion goes out unescaped, as ready markup, after the element's children or the
        // text supplied for it.
        if (no == antesDoFimDe)
            acrescentar(saida, inserir);
        saida.append("</", 2);
        acrescentar(saida, trecho(m_nos[size_t(no)].ini, m_nos[size_t(no)].fimTexto));
        saida.push_back('>');
    };

    const int fim = m_nos[size_t(elemento)].fim;
    for (int k = elemento; k < fim; ++k) {
        // A subtree that ends at or before k is complete, and several may end at the same place.
        // In <a><b>x</b><c/></a>, reaching c at index 3 closes b, whose `fim` is 3, and leaves a
        // open with 4. The last entry is then the parent of node k, as abrir needs below.
        while (!abertos.empty() && m_nos[size_t(abertos.back().no)].fim <= k) {
            fechar(abertos.back().no);
            abertos.pop_back();
        }
        const No &no = m_nos[size_t(k)];
        if (no.cdata) {
            // Saved as it came; canonical XML writes it as text.
            if constexpr (canonico) {
                for (const char c : trecho(no.ini, no.fimTexto))
                    escapar(saida, c, true, false);
            } else {
                saida.append("<![CDATA[", 9);
                acrescentar(saida, trecho(no.ini, no.fimTexto));
                saida.append("]]>", 3);
            }
            continue;
        }
        if (!no.elemento) {
            if (no.simples)
                acrescentar(saida, trecho(no.ini, no.fimTexto));
            else
                reescrever(saida, m_p + no.ini, m_p + no.fimTexto, canonico, false);
            continue;
        }
        const QByteArrayView ns = abrir<canonico>(k, saida, abertos.empty() ? QByteArrayView() : abertos.back().ns, ordem);
        // Only an element without nodes inside takes text from `conteudos`; an entry for one with
        // children has no effect. It is closed at once, so <a/> and <a></a> both come out as
        // <a></a>.
        if (no.fim == k + 1) {
            if (const Conteudo *c = conteudoDe(k, conteudos))
                for (const char ch : c->texto)
                    escapar(saida, ch, canonico, false);
            fechar(k);
        } else {
            abertos.push_back({k, ns});
        }
    }
    // Elements whose subtree ends with the range, the apex among them unless it had no children,
    // were not reached by the loop's own closing and are closed here from the innermost outwards.
    while (!abertos.empty()) {
        fechar(abertos.back().no);
        abertos.pop_back();
    }
}

} // namespace dfe
