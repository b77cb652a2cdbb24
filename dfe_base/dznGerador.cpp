/*
 * Builds an XML text by appending one group tag or one field at a time to ArquivoFormatoXML.
 * wCampo turns a value into characters according to its field type, compares their count with the
 * limits and writes the element; the tax id methods prepare their text and go through it. wGrupo
 * keeps the state other calls use: the indentation level and the trail of open tags that wAlerta
 * puts into its lines. Groups have to be opened and closed in document order for both to match the
 * text. Values and elements are gathered in stack buffers first (Campo, then Elemento), so a usual
 * field costs one append.
 */
#include "dfe_base/dznGerador.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/dznAuxiliar.h"
#include "platform/TextoUtil.h"
#include "platform/Validador.h"

#include "platform/Excecao.h"

#include <QFile>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <limits>

namespace dfe {

namespace {
using TC = TdznTipoCampo;

// wCampo takes a date on this day as no date at all, the same as an invalid one.
const QDate kDataZero(1899, 12, 30);

// The -1 for the other types doubles as the test "is not a decimal type" in soCaracteresSeguros.
int casasDecimais(TC t)
{
    switch (t) {
    case TC::tcDe1: return 1;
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

// Pads but never cuts: "123" with tamanho 5 gives "00123", and a longer text comes back whole.
QString zerosEsquerda(const QString &s, int tamanho)
{
    return s.size() >= tamanho ? s : QString(tamanho - s.size(), QLatin1Char('0')) + s;
}

QString trim(const QString &s)
{
    return platform::trimControle(s);
}

// The same trim on a view: control characters and blanks off both ends.
QStringView aparar(QStringView s)
{
    // Only the view shrinks; the characters stay where they are, so the text behind it must
    // outlive the result.
    while (!s.isEmpty() && s.front().unicode() <= 0x20)
        s = s.mid(1);
    while (!s.isEmpty() && s.back().unicode() <= 0x20)
        s.chop(1);
    return s;
}

// Any string view as UTF-16 without a heap copy for short Latin-1 or ASCII text.
class Texto16 {
public:
    // UTF-16 input is not copied: view() then points at the caller's characters, which must
    // outlive this object. In the other cases it points into m_buf or m_s and is valid only as
    // long as the object itself.
    explicit Texto16(QAnyStringView s)
    {
        s.visit([this](auto v) {
            using V = decltype(v);
            if constexpr (std::is_same_v<V, QStringView>) {
                m_v = v;
            } else if constexpr (std::is_same_v<V, QLatin1StringView>) {
                m_buf.resize(v.size());
                // Latin-1 codes equal the first 256 Unicode code points, so widening each byte is
                // the whole conversion. The uchar cast keeps bytes from 0x80 up from turning
                // negative first.
                for (qsizetype i = 0; i < v.size(); ++i)
                    m_buf[i] = char16_t(uchar(v.data()[i]));
                m_v = QStringView(m_buf.constData(), m_buf.size());
            } else {
                const char *d = reinterpret_cast<const char *>(v.data());
                bool ascii = true;
                // Stops at the first byte outside ASCII; from there on bytes and characters no
                // longer match one to one, and the real UTF-8 decoder has to do the work.
                for (qsizetype i = 0; i < v.size() && ascii; ++i)
                    ascii = uchar(d[i]) < 0x80;
                if (ascii) {
                    m_buf.resize(v.size());
                    for (qsizetype i = 0; i < v.size(); ++i)
                        m_buf[i] = char16_t(d[i]);
                    m_v = QStringView(m_buf.constData(), m_buf.size());
                } else {
                    m_s = QString::fromUtf8(d, v.size());
                    m_v = m_s;
                }
            }
        });
    }
    QStringView view() const { return m_v; }

private:
    QVarLengthArray<char16_t, 96> m_buf;
    QString m_s;
    QStringView m_v;
};

// Field text built in place: digits, signs and separators of numbers and dates.
class Campo {
public:
    void letra(char c) { m_buf.append(char16_t(uchar(c))); }
    // Writes at least `largura` digits and more if the number needs them. Digits come out lowest
    // first and are then appended in reverse: 7 with width 2 fills d with '7', '0' and appends
    // "07". The buffer holds ten, enough for any 32-bit value, so `largura` must not exceed 10.
    void digitos(unsigned v, int largura)
    {
        char16_t d[10];
        int n = 0;
        do {
            d[n++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0 || n < largura);
        while (n > 0)
            m_buf.append(d[--n]);
    }
    void numero(qint64 v)
    {
        char tmp[24];
        char *fim = tmp + sizeof tmp, *p = fim;
        const bool negativo = v < 0;
        // The magnitude is taken in unsigned arithmetic because the smallest qint64 has no
        // positive counterpart and negating it as signed would overflow.
        quint64 a = negativo ? quint64(0) - quint64(v) : quint64(v);
        do {
            *--p = char('0' + a % 10);
            a /= 10;
        } while (a > 0);
        if (negativo)
            *--p = '-';
        while (p < fim)
            letra(*p++);
    }
    // A scaled integer written as Decimal::formatar writes it (half away from zero, "-" only when not
    // zero; with `suprimir`, a whole number without decimals), without going through text.
    void fixo(int64_t escalado, int escala, int casas, bool suprimir, QChar separador)
    {
        // Powers 0 to 11. Both `escala` and its distance from `casas` are used as index, so
        // neither may exceed 11; wCampo checks this for values that come from a Decimal.
        static constexpr quint64 kPotencias[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                                 1000000000, 10000000000ULL, 100000000000ULL};
        const bool negativo = escalado < 0;
        // The magnitude fits 64 bits; only scaling it up may need 128.
        const quint64 m = negativo ? quint64(0) - quint64(escalado) : quint64(escalado);
        unsigned __int128 a = m;
        // Dropping the decimals only applies to whole numbers: 1500 at scale 2 becomes "15", while
        // 1550 still gets all its `casas` places.
        if (suprimir && m % kPotencias[escala] == 0) {
            casas = 0;
            a = m / kPotencias[escala];
        } else if (casas >= escala) {
            a = static_cast<unsigned __int128>(m) * kPotencias[casas - escala];
        } else {
            // Fewer places than the scale has, so the value is rounded. 12345 at scale 3 with 2
            // places: div is 10, the quotient 1234, the rest 5, and 5 >= 10 - 5 adds one, giving
            // 1235 and "12.35". Comparing with div - resto avoids doubling the rest.
            const quint64 div = kPotencias[escala - casas];
            const quint64 resto = m % div;
            a = m / div + (resto >= div - resto ? 1 : 0);
        }
        char16_t buf[64];
        char16_t *fim = buf + std::size(buf);
        char16_t *p = fim;
        // Fills the buffer from its end backwards: decimals, separator, then the whole part. The
        // do loop yields at least one digit before the separator, so 5 with 2 places becomes
        // "0.05".
        const auto escrever = [&](auto q) {
            for (int k = 0; k < casas; ++k) {
                *--p = char16_t(u'0' + int(q % 10));
                q /= 10;
            }
            if (casas > 0)
                *--p = separador.unicode();
            do {
                *--p = char16_t(u'0' + int(q % 10));
                q /= 10;
            } while (q > 0);
        };
        // 64-bit division is much cheaper than 128-bit.
        if (a <= std::numeric_limits<quint64>::max())
            escrever(quint64(a));
        else
            escrever(a);
        // Tests the rounded number, not the input: -4 at scale 3 with 2 places rounds to 0 and is
        // written "0.00" without a sign.
        if (negativo && a != 0)
            *--p = u'-';
        m_buf.append(p, fim - p);
    }
    void texto(QStringView s) { m_buf.append(s.utf16(), s.size()); }
    // Zeros in front up to `tamanho` characters.
    void zerosEsquerda(int tamanho)
    {
        const qsizetype falta = tamanho - m_buf.size();
        if (falta <= 0)
            return;
        m_buf.insert(m_buf.begin(), falta, u'0');
    }
    // yyyy, MM and dd (with `sep` between them when given) or dd/MM/yyyy; false outside years 0 to 9999.
    bool data(const QDate &d, const char *sep, bool diaPrimeiro)
    {
        const int ano = d.year();
        // Returns before anything is appended, so the buffer is still empty when wCampo falls back
        // to QDate's own formatting.
        if (ano < 0 || ano > 9999)
            return false;
        if (diaPrimeiro) {
            digitos(unsigned(d.day()), 2);
            letra('/');
            digitos(unsigned(d.month()), 2);
            letra('/');
            digitos(unsigned(ano), 4);
            return true;
        }
        digitos(unsigned(ano), 4);
        // An empty `sep` begins with the terminating zero, which means no separator: "20240131"
        // instead of "2024-01-31".
        if (*sep)
            letra(*sep);
        digitos(unsigned(d.month()), 2);
        if (*sep)
            letra(*sep);
        digitos(unsigned(d.day()), 2);
        return true;
    }
    void hora(const QTime &t, bool separada)
    {
        digitos(unsigned(t.hour()), 2);
        if (separada)
            letra(':');
        digitos(unsigned(t.minute()), 2);
        if (separada)
            letra(':');
        digitos(unsigned(t.second()), 2);
    }
    QStringView view() const { return QStringView(m_buf.constData(), m_buf.size()); }
    bool igual(const char *s) const { return view() == QLatin1String(s); }

private:
    QVarLengthArray<char16_t, 64> m_buf;
};

// Numbers, dates, times and booleans are written with digits, signs and separators only: no character the
// XML filter would change.
bool soCaracteresSeguros(TC t, QChar separadorDecimal)
{
    // wCampo asks this to skip the XML filter. A type belongs in the list only if everything
    // wCampo can write for it is free of markup characters, blanks and accents.
    switch (t) {
    case TC::tcInt: case TC::tcInt64:
    case TC::tcDat: case TC::tcDatCFe: case TC::tcDatVcto: case TC::tcDatHor: case TC::tcDatHorCFe:
    case TC::tcHor: case TC::tcHorCFe: case TC::tcBoolStr:
        return true;
    default:
        // DecimalChar is an option open to callers and may be any character, so decimals count
        // only with the two usual separators.
        return casasDecimais(t) >= 0 && (separadorDecimal == QLatin1Char('.') || separadorDecimal == QLatin1Char(','));
    }
}

// Whether the characters at `t` begin with `e` (the caller knows enough characters follow).
inline bool comecaCom(const char16_t *t, QStringView e)
{
    // Compares code units exactly, so case matters. It does not check the length of `t`; callers
    // compare sizes first, or the read would run past the text.
    return std::memcmp(t, e.utf16(), size_t(e.size()) * sizeof(char16_t)) == 0;
}

// One element's text gathered before it goes into the document in a single append.
class Elemento {
public:
    Elemento() = default;
    // m_d points into the object's own m_fixo until the text outgrows it, so a copied pointer
    // would refer to the other object's buffer.
    Elemento(const Elemento &) = delete;
    Elemento &operator=(const Elemento &) = delete;

    Elemento &operator<<(QStringView s)
    {
        poe(s.utf16(), s.size());
        return *this;
    }
    Elemento &operator<<(char c)
    {
        if (m_n == m_cap)
            cresce(1);
        m_d[m_n++] = char16_t(uchar(c));
        return *this;
    }
    template <qsizetype N>
    Elemento &operator<<(const char (&s)[N])
    {
        // N counts the literal's terminating zero, which must not reach the document: "\r\n" has N
        // = 3 and adds two characters.
        if (m_n + N - 1 > m_cap)
            cresce(N - 1);
        for (qsizetype i = 0; i < N - 1; ++i)
            m_d[m_n++] = char16_t(uchar(s[i]));
        return *this;
    }
    // An element name with the writer's prefix.
    void nome(const QString &prefixo, QStringView nome)
    {
        if (!prefixo.isEmpty())
            *this << QStringView(prefixo);
        *this << nome;
    }
    void espacos(qsizetype n)
    {
        if (m_n + n > m_cap)
            cresce(n);
        for (qsizetype i = 0; i < n; ++i)
            m_d[m_n++] = u' ';
    }
    void anexarA(QString &xml) const
    {
        const qsizetype antes = xml.size();
        // Reserves twice the needed size, at least 4096 characters, so a document built from
        // thousands of small appends is reallocated only a few times. With 4000 characters
        // present, 200 to add and a capacity of 4096, it reserves 8400.
        if (xml.capacity() < antes + m_n)
            xml.reserve(std::max<qsizetype>(4096, 2 * (antes + m_n)));
        xml.resize(antes + m_n);
        std::memcpy(reinterpret_cast<char16_t *>(xml.data()) + antes, m_d, size_t(m_n) * sizeof(char16_t));
    }

private:
    void poe(const char16_t *s, qsizetype n)
    {
        if (m_n + n > m_cap)
            cresce(n);
        std::memcpy(m_d + m_n, s, size_t(n) * sizeof(char16_t));
        m_n += n;
    }
    void cresce(qsizetype falta)
    {
        // Doubling keeps repeated growth cheap; the second operand covers a single piece larger
        // than that. From 512 with 500 used, 2000 more characters give a capacity of 2500.
        const qsizetype cap = std::max(m_cap * 2, m_n + falta);
        auto novo = std::make_unique<char16_t[]>(size_t(cap));
        std::memcpy(novo.get(), m_d, size_t(m_n) * sizeof(char16_t));
        // The copy has to come before this assignment: m_d may still point into the old heap
        // block, which is freed here.
        m_heap = std::move(novo);
        m_d = m_heap.get();
        m_cap = cap;
    }

    // Deliberately left without initial values; only the first m_n characters are ever read.
    char16_t m_fixo[512];
    std::unique_ptr<char16_t[]> m_heap;
    char16_t *m_d = m_fixo;
    qsizetype m_n = 0;
    qsizetype m_cap = qsizetype(std::size(m_fixo));
};
} // namespace

void Junta::poe(QAnyStringView parte)
{
    const Texto16 texto(parte);
    m_buf.append(texto.view().utf16(), texto.view().size());
}

const TGerador::ListaEntradas &TGerador::ListaEntradas::de(const QString &lista)
{
    // The copy kept shares the list's text: the same data pointer means the same list.
    if (lista.constData() == texto.constData() && lista.size() == texto.size())
        return *this;
    // Keeping this copy does two jobs. The entries are views into it, and holding the shared data
    // makes a later change of the caller's string move to a new buffer, which the pointer test
    // above then notices.
    texto = lista;
    entradas.clear();
    std::fill(std::begin(iniciais), std::end(iniciais), 0);
    const QStringView t(texto);
    for (qsizetype inicio = 0; inicio < t.size();) {
        qsizetype fim = t.indexOf(QLatin1Char('|'), inicio);
        if (fim < 0)
            fim = t.size();
        // Two bars in a row or one at either end leave an empty piece, which is skipped; an empty
        // entry would match every text.
        if (fim > inicio) {
            entradas.push_back(t.mid(inicio, fim - inicio));
            const uchar c = uchar(t[inicio].unicode());
            // One bit per possible low byte, spread over four 64-bit words: 'd' is 100, so word 1
            // (100 >> 6), bit 36 (100 & 63). Characters sharing a low byte share a bit, which
            // costs only a needless comparison later.
            iniciais[c >> 6] |= quint64(1) << (c & 63);
        }
        inicio = fim + 1;
    }
    return *this;
}

// Entries match as prefixes, not as whole names: "det" matches "det", "detPag" and "x|det", but
// not "/det". The bit set rules out most positions before the entries are compared one by one.
bool TGerador::ListaEntradas::comecaTexto(QStringView texto) const
{
    if (entradas.empty())
        return false;
    const char16_t *t = texto.utf16();
    const qsizetype n = texto.size();
    for (qsizetype p = 0;;) {
        if (p < n) {
            const uchar c = uchar(t[p]);
            if (iniciais[c >> 6] & (quint64(1) << (c & 63)))
                for (const QStringView e : entradas)
                    if (n - p >= e.size() && comecaCom(t + p, e))
                        return true;
        }
        // Moves to just behind the next '|', the only other place where an entry may begin.
        while (p < n && t[p] != u'|')
            ++p;
        if (p >= n)
            return false;
        ++p;
    }
}

qsizetype TGerador::recuo() const
{
    // A level below zero, possible when more groups are closed than opened, gives no indentation
    // instead of a negative count.
    return qMax(0, Opcoes.NivelIdentacao * Opcoes.TamanhoIdentacao);
}

// Removes a closed group from the trail; `nome` comes without the '/' but with the prefix.
// m_trilha and m_inicios must change together, as each start marks one entry of the text. If no
// entry matches, the trail stays as it is.
void TGerador::fechaTrilha(QStringView nome)
{
    // Each entry begins with its '<', so only the entries' starts are compared.
    const char16_t *t = m_trilha.constData();
    const qsizetype n = m_trilha.size();
    const qsizetype entradas = m_inicios.size();
    const auto fim = [&](qsizetype i) { return i + 1 < entradas ? m_inicios[i + 1] : n; };
    // An opening tag is stored with its attributes, so an entry such as "<det n="1">" would not
    // equal "<det>". Names beginning with "det" are therefore compared by those three letters
    // alone, and all entries from the match onward go.
    if (nome.size() >= 3 && comecaCom(nome.utf16(), u"det")) {
        // Cut at the first det, whatever follows it.
        for (qsizetype i = 0; i < entradas; ++i) {
            const qsizetype p = m_inicios[i];
            if (fim(i) - p >= 4 && comecaCom(t + p + 1, u"det")) {
                m_trilha.resize(p);
                m_inicios.resize(i);
                break;
            }
        }
        return;
    }
    // The first "<nome>" of the trail goes.
    const qsizetype m = nome.size() + 2;
    for (qsizetype i = 0; i < entradas; ++i) {
        const qsizetype p = m_inicios[i];
        // The size test comes first and keeps the two reads after it inside the entry.
        if (fim(i) - p == m && t[p + m - 1] == u'>' && comecaCom(t + p + 1, nome)) {
            if (p + m == n) { // mostly the last one
                m_trilha.resize(p);
                m_inicios.resize(i);
                break;
            }
            m_trilha.erase(m_trilha.begin() + p, m_trilha.begin() + p + m);
            m_inicios.remove(i);
            // Later entries moved left by the removed length. Closing b in "<a><b><c>" has starts
            // 0, 3, 6: the 3 is removed, then 6 - 3 leaves 0, 3 for "<a><c>".
            for (qsizetype j = i; j < m_inicios.size(); ++j)
                m_inicios[j] -= m;
            break;
        }
    }
}

void TGerador::wGrupo(QAnyStringView TAG, QAnyStringView ID, bool Identar)
{
    const Texto16 tag(TAG);
    const bool fecha = tag.view().startsWith(QLatin1Char('/'));
    QString comPrefixo;
    // The slash has to stay in front of the prefix: with prefix "p:", "/a" becomes "/p:a".
    if (!Prefixo.isEmpty())
        comPrefixo = fecha ? QString(QLatin1Char('/') + Prefixo + tag.view().mid(1)) : QString(Prefixo + tag.view());
    const QStringView texto = Prefixo.isEmpty() ? tag.view() : QStringView(comPrefixo);

    // An empty ID clears the stored one, so closing a group without an ID does that too. The
    // temporary Texto16 lives until the call returns, long enough for its view.
    setIDNivel(Texto16(ID).view());

    // The ignore lists see the text as written, with prefix and, when closing, the slash; an entry
    // "a" matches the opening tag but not "/a".
    if (!m_ignorarNivel.de(IgnorarTagNivel).comecaTexto(texto)) {
        if (!fecha) {
            m_inicios.append(m_trilha.size());
            m_trilha.append(u'<');
            m_trilha.append(texto.utf16(), texto.size());
            m_trilha.append(u'>');
        } else {
            fechaTrilha(texto.mid(1));
        }
    }

    // The level drops before a closing tag is written and rises only after an opening one, which
    // puts both at the same indentation with their content one step deeper.
    if (Identar && fecha)
        --Opcoes.NivelIdentacao;
    // An indented opening tag on this list is written one step further out, and the increment at
    // the end restores the level, so its content gets no extra indentation.
    if (m_ignorarIdentacao.de(IgnorarTagIdentacao).comecaTexto(texto))
        --Opcoes.NivelIdentacao;

    Elemento el;
    if (Opcoes.IdentarXML)
        el.espacos(recuo());
    el << '<' << texto << '>';
    if (Opcoes.IdentarXML)
        el << "\r\n";
    el.anexarA(ArquivoFormatoXML);

    if (Identar && !fecha)
        ++Opcoes.NivelIdentacao;
}

// Works in three stages: the switch turns the value into `conteudo` and decides whether it counts
// as empty, the limits are then checked and reported, and last the element is written. An alert
// never stops the writing.
void TGerador::wCampo(TdznTipoCampo Tipo, QAnyStringView ID, QAnyStringView TAG, qint16 min, qint16 max,
                      qint16 ocorrencias, const Valor &valor, QAnyStringView Descricao, bool ParseTextoXML,
                      QAnyStringView Atributo)
{
    if (ocorrencias < 0)
        return;
    const Texto16 tag(TAG);
    const QStringView nomeSemPrefixo = aparar(tag.view());
    // Name and id as text only for an alert line.
    const auto nome = [&] { return Prefixo + nomeSemPrefixo; };
    const auto id = [&] { return aparar(Texto16(ID).view()).toString(); };
    const auto descricao = [&] { return Descricao.toString(); };

    // The content is a view on the value's own text or on `campo`.
    Campo campo;
    QString texto; // a value that is not text, as text
    QStringView conteudo;
    // Means "counts as no value", which is not the same as having no characters: a zero in an
    // optional number is empty although its text is "0".
    bool vazio = false;
    bool sempreVazio = false;
    int vmin = min, vmax = max;
    // A string value is viewed in place; anything else is turned into text held by `texto`, which
    // lives until the element is written.
    const auto textoDoValor = [&]() -> QStringView {
        if (const QString *s = std::get_if<QString>(&valor.variante()))
            return *s;
        texto = valor.toString();
        return texto;
    };

    switch (Tipo) {
    case TC::tcStr:
        conteudo = aparar(textoDoValor());
        vazio = conteudo.isEmpty();
        break;
    case TC::tcStrOrig:
        conteudo = textoDoValor();
        vazio = conteudo.isEmpty();
        break;
    case TC::tcNumStr:
        conteudo = aparar(textoDoValor());
        vazio = conteudo.isEmpty();
        // Fills up to the minimum, "12" with minimum 4 becoming "0012". An empty value is left
        // alone, since padding would turn it into a real-looking number.
        if (!vazio && conteudo.size() < vmin) {
            campo.texto(conteudo);
            campo.zerosEsquerda(vmin);
            conteudo = campo.view();
        }
        break;
    case TC::tcEsp:
        conteudo = aparar(textoDoValor());
        if (!ValidarNumeros(conteudo.toString()))
            wAlerta(id(), nome(), descricao(), QStringLiteral("Conteúdo inválido"));
        vazio = conteudo.isEmpty();
        break;
    case TC::tcInt:
    case TC::tcInt64: {
        std::optional<qint64> v = valor.toInteger();
        // A tcInt outside 32 bits is handled like a value that gives no integer: it is written as
        // 0.
        if (v && Tipo == TC::tcInt && (*v < INT32_MIN || *v > INT32_MAX))
            v.reset();
        campo.numero(v.value_or(0));
        // Has to be tested before the padding, after which a zero might read "000". A required
        // zero is real content and is written.
        vazio = campo.igual("0") && ocorrencias == 0;
        campo.zerosEsquerda(vmin);
        conteudo = campo.view();
        break;
    }
    case TC::tcDe1: case TC::tcDe2: case TC::tcDe3: case TC::tcDe4: case TC::tcDe5:
    case TC::tcDe6: case TC::tcDe7: case TC::tcDe8: case TC::tcDe10: {
        const int casas = casasDecimais(Tipo);
        // The limits count digits only, so the separator needs one more place on both sides: 3 to
        // 15 becomes 4 to 16, and "1.50" just reaches the minimum. Without forced decimals the
        // separator may be absent and the limits stay.
        if (!Opcoes.SuprimirDecimais) {
            ++vmin;
            ++vmax;
        }
        int64_t escalado = 0;
        int escala = 0;
        bool zero = true;
        // Values available as a scaled integer avoid both Decimal and text, the quick way for most
        // numbers.
        if (valor.fixo(escalado, escala)) {
            zero = escalado == 0;
            campo.fixo(escalado, escala, casas, Opcoes.SuprimirDecimais, Opcoes.DecimalChar);
        } else {
            const std::optional<Decimal> d = valor.toDecimal();
            if (!d) {
                campo.texto(u"0.00");
            } else if (d->escaladoExato(escalado, escala) && escala <= 11) {
                zero = escalado == 0;
                campo.fixo(escalado, escala, casas, Opcoes.SuprimirDecimais, Opcoes.DecimalChar);
            } else {
                zero = d->zero();
                if (Opcoes.SuprimirDecimais && d->inteiroSemFracao())
                    campo.texto(d->formatar(0));
                else
                    campo.texto(d->formatar(casas, Opcoes.DecimalChar));
            }
        }
        vazio = zero && ocorrencias == 0;
        campo.zerosEsquerda(vmin);
        conteudo = campo.view();
        break;
    }
    case TC::tcDat: case TC::tcDatCFe: case TC::tcDatVcto: case TC::tcDatHor: case TC::tcDatHorCFe: {
        const QDateTime dt = valor.dataHoraEscrita();
        vazio = !dt.isValid() || !dt.date().isValid() || dt.date() == kDataZero;
        if (!vazio) {
            const QDate d = dt.date();
            const QTime t = dt.time();
            bool feito = false;
            switch (Tipo) {
            case TC::tcDat: feito = campo.data(d, "-", false); break;
            case TC::tcDatCFe: feito = campo.data(d, "", false); break;
            case TC::tcDatVcto: feito = campo.data(d, "", true); break;
            case TC::tcDatHor:
                // The time is added only after the date was written; otherwise `campo` must stay
                // empty because the whole text comes from the fallback below.
                if ((feito = campo.data(d, "-", false))) {
                    campo.letra('T');
                    campo.hora(t, true);
                }
                break;
            default:
                if ((feito = campo.data(d, "", false)))
                    campo.hora(t, false);
                break;
            }
            if (!feito) {
                // Years outside 0 to 9999, as the calendar writes them.
                switch (Tipo) {
                case TC::tcDat: texto = d.toString(QStringLiteral("yyyy-MM-dd")); break;
                case TC::tcDatCFe: texto = d.toString(QStringLiteral("yyyyMMdd")); break;
                case TC::tcDatVcto: texto = d.toString(QStringLiteral("dd/MM/yyyy")); break;
                case TC::tcDatHor:
                    texto = d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + t.toString(QStringLiteral("HH:mm:ss"));
                    break;
                default: texto = d.toString(QStringLiteral("yyyyMMdd")) + t.toString(QStringLiteral("HHmmss")); break;
                }
                conteudo = texto;
            } else {
                conteudo = campo.view();
            }
        }
        break;
    }
    case TC::tcHor: case TC::tcHorCFe: {
        const QDateTime dt = valor.dataHoraEscrita();
        const QTime t = dt.isValid() ? dt.time() : QTime(0, 0);
        // Midnight to the second counts as no time, as does an invalid value. An optional field is
        // then left out, a required one written empty.
        vazio = t.hour() == 0 && t.minute() == 0 && t.second() == 0;
        if (!vazio) {
            campo.hora(t, Tipo == TC::tcHor);
            conteudo = campo.view();
        }
        break;
    }
    case TC::tcBoolStr:
        // `vazio` stays false, so an optional boolean is written even when it is false.
        conteudo = valor.toBool() ? QStringView(u"true") : QStringView(u"false");
        break;
    case TC::tcDatBol:
        vazio = true;
        // Makes the empty element appear even where the field is optional.
        sempreVazio = true;
        break;
    }

    QString alerta;
    // An empty required field is reported only if the minimum is above zero; a minimum of 0 is how
    // a caller allows an empty element.
    if (ocorrencias >= 1 && vazio && vmin > 0)
        alerta = QStringLiteral("Nenhum valor informado");
    else if (!conteudo.isEmpty() && conteudo.size() < vmin)
        alerta = QStringLiteral("Tamanho menor que o mínimo permitido");
    // Not part of the chain above, so with contradictory limits this message replaces the earlier
    // one.
    if (conteudo.size() > vmax)
        alerta = QStringLiteral("Tamanho maior que o máximo permitido");
    if (!alerta.isEmpty()) {
        // The length was measured on the formatted content, but the alert shows the value as it
        // was passed in.
        const QString valorTexto = valor.toString();
        if (!alerta.contains(QLatin1String("Nenhum valor informado")) && !valorTexto.isEmpty())
            alerta += QStringLiteral(" [") + valorTexto + QLatin1Char(']');
        wAlerta(id(), nome(), descricao(), alerta);
    }

    if (Opcoes.SomenteValidar)
        return;

    // Three outcomes for an empty value: required gives an empty element, tcDatBol does so as
    // well, and any other optional field returns on the next lines without a trace in the
    // document.
    const bool vazioEscrito = (ocorrencias >= 1 || sempreVazio) && vazio;
    if (!vazioEscrito && ocorrencias < 1 && vazio)
        return;
    // Gathered, then appended to the document at once.
    Elemento el;
    if (Opcoes.IdentarXML)
        el.espacos(recuo());
    el << '<';
    el.nome(Prefixo, nomeSemPrefixo);
    if (!Atributo.isEmpty()) {
        const Texto16 atributo(Atributo);
        const QStringView a = aparar(atributo.view());
        if (!a.isEmpty())
            el << ' ' << a;
    }
    if (vazioEscrito && Opcoes.TagVaziaNoFormatoResumido) {
        el << "/>";
    } else {
        el << '>';
        if (!vazioEscrito) {
            // The filter needs a QString of its own, so the cheaper tests come first and most
            // fields are appended straight from the view. With ParseTextoXML off the caller
            // vouches for the content being valid XML.
            if (!ParseTextoXML || soCaracteresSeguros(Tipo, Opcoes.DecimalChar) ||
                TextoXMLSemFiltro(conteudo, Opcoes.RetirarEspacos))
                el << conteudo;
            else
                el << QStringView(FiltrarTextoXML(conteudo.toString(), Opcoes.RetirarEspacos, Opcoes.RetirarAcentos,
                                                  Opcoes.QuebraLinha));
        }
        el << "</";
        el.nome(Prefixo, nomeSemPrefixo);
        el << '>';
    }
    if (Opcoes.IdentarXML)
        el << "\r\n";
    el.anexarA(ArquivoFormatoXML);
}

void TGerador::wCampoCNPJCPF(const QString &ID1, const QString &ID2, const QString &CNPJCPF, bool obrigatorio,
                             bool PreencheZeros, const QString &Tag)
{
    // Letters stay: a CNPJ may be alphanumeric.
    QString doc = platform::soAlfanumericos(trim(CNPJCPF));
    int n = doc.size();
    const qint16 ocorrencia = obrigatorio ? 1 : 0;
    // A given tag decides; otherwise 1 to 11 characters mean CPF and everything else, an empty
    // value included, means CNPJ.
    const bool cpf = Tag == QLatin1String("CPF") || (Tag != QLatin1String("CNPJ") && n >= 1 && n <= 11);
    if (cpf) {
        if (PreencheZeros && n < 11 && n > 0) {
            doc = zerosEsquerda(doc, 11);
            // `n` must follow the padding, since the length check at the end relies on it.
            n = 11;
        }
        // The minimum of 0 keeps wCampo from reporting a short text; lengths are judged by the
        // last check of this method.
        wCampo(TC::tcStr, ID2, QStringLiteral("CPF"), 0, 11, ocorrencia, doc);
        if (!ValidarCPF(doc))
            wAlerta(ID2, QStringLiteral("CPF"), QStringLiteral("CPF"), QStringLiteral("Conteúdo inválido"));
    } else {
        // Unlike the CPF branch, a required but empty value is filled too, giving fourteen zeros.
        if (PreencheZeros && n < 14 && (obrigatorio || n > 0)) {
            doc = zerosEsquerda(doc, 14);
            n = 14;
        }
        wCampo(TC::tcStr, ID1, QStringLiteral("CNPJ"), 0, 14, ocorrencia, doc);
        if (n > 0 && !ValidarCNPJ(doc))
            wAlerta(ID1, QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), QStringLiteral("Conteúdo inválido"));
    }
    if (n != 0 && n != 11 && n != 14)
        wAlerta(ID1 + QLatin1Char('-') + ID2, QStringLiteral("CNPJ-CPF"), QStringLiteral("CNPJ/CPF"),
                QStringLiteral("Conteúdo inválido"));
}

void TGerador::wCampoCNPJ(const QString &ID, const QString &CNPJ, int cPais, bool obrigatorio)
{
    if (cPais == 1058) {
        const QString doc = platform::soAlfanumericos(trim(CNPJ));
        // An alphanumeric CNPJ is written as text; a numeric one keeps the digits-only check.
        const bool letras = doc != platform::soNumeros(doc);
        // tcEsp makes wCampo report any non-digit, which would flag every alphanumeric id, hence
        // tcStr for those.
        wCampo(letras ? TC::tcStr : TC::tcEsp, ID, QStringLiteral("CNPJ"), 14, 14, obrigatorio ? 1 : 0, doc,
               QStringLiteral("CNPJ(MF)"));
        if (!ValidarCNPJ(doc))
            wAlerta(ID, QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), QStringLiteral("Conteúdo inválido"));
    } else {
        // Required with a minimum of 0: the element is written empty and no alert is raised.
        wCampo(TC::tcStr, ID, QStringLiteral("CNPJ"), 0, 0, 1, QString());
    }
}

// Fills the placeholders of FormatoAlerta. With the default format, trail "<a>", id "B01", tag
// "x", description "Name" and message "Msg" the line reads "TAG:<a> ID:B01/x(Name) - Msg."
void TGerador::wAlerta(const QString &ID, const QString &TAG, const QString &Descricao, const QString &Alerta)
{
    if (trim(Alerta).isEmpty())
        return;
    QString linha = Opcoes.FormatoAlerta;
    linha.replace(QLatin1String("%TAGNIVEL%"), TagNivel());
    linha.replace(QLatin1String("%TAG%"), TAG);
    linha.replace(QLatin1String("%ID%"), ID);
    linha.replace(QLatin1String("%MSG%"), Alerta);
    linha.replace(QLatin1String("%DESCRICAO%"), trim(Descricao));
    ListaDeAlertas.append(linha);
}

void TGerador::wTexto(const QString &Texto)
{
    // Goes in unfiltered, without indentation and without touching the trail or the level, so the
    // text must already be well-formed XML.
    ArquivoFormatoXML += Texto;
}

bool TGerador::SalvarArquivo(const QString &CaminhoArquivo, TdznFormatoGravacao FormatoGravacao)
{
    const QString &texto = FormatoGravacao == TdznFormatoGravacao::fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT;
    QFile f(CaminhoArquivo);
    // Opening truncates, so the former content of the file is gone even if the write below fails.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw platform::EDAZuException(QStringLiteral("Não foi possível gravar o arquivo ") + CaminhoArquivo +
                                       QStringLiteral(": ") + f.errorString());
    const QByteArray dados = (texto + QStringLiteral("\r\n")).toUtf8();
    // A short write counts as failure too. The method either returns true or throws; there is no
    // false result to test for.
    if (f.write(dados) != dados.size())
        throw platform::EDAZuException(QStringLiteral("Não foi possível gravar o arquivo ") + CaminhoArquivo +
                                       QStringLiteral(": ") + f.errorString());
    return true;
}

void TGerador::gtNivel(const QString &ID)
{
    setIDNivel(ID);
}

void TGerador::setIDNivel(QStringView id)
{
    m_idNivel.resize(id.size());
    bool ascii = true;
    // Upper-cases plain ASCII in place and stops at the first other character; what was copied by
    // then is discarded below.
    for (qsizetype i = 0; i < id.size() && ascii; ++i) {
        const char16_t c = id[i].unicode();
        ascii = c < 0x80;
        m_idNivel[i] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    }
    if (!ascii) {
        // Full upper-casing can change the length ("ß" becomes "SS"), so the id is rebuilt from
        // the whole text instead of being patched.
        const QString maiusculas = id.toString().toUpper();
        const auto *u = reinterpret_cast<const char16_t *>(maiusculas.utf16());
        m_idNivel.clear();
        m_idNivel.append(u, maiusculas.size());
    }
}

void TGerador::gtCampo(const QString &, const QString &)
{
}

void TGerador::gtAjustarRegistros(const QString &)
{
}

} // namespace dfe
