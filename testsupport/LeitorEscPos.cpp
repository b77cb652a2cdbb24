/*
 * Reads an ESC/POS byte stream the way a receipt printer would and records what it would print,
 * with widths in dots. The constructor does this in one pass: Estado holds the printer settings,
 * text gathers in an open line, and line feeds, paper feeds, cuts, mode changes, barcodes and QR
 * codes close that line. Lines and symbols are stored with the printable width in force at that
 * moment, and malformed or unknown input goes to erros. excessos() and textos() then work on the
 * finished lists.
 */
#include "testsupport/LeitorEscPos.h"

#include <qrencode.h>

#include <iconv.h>

namespace testsupport {

namespace {

// ESC t n: the character code tables of the reference this system uses.
const char *tabelaDePagina(int n)
{
    switch (n) {
    case 0: return "CP437";
    case 2: return "CP850";
    case 3: return "CP860";
    case 16: return "CP1252";
    case 18: return "CP852";
    case 19: return "CP858";
    }
    // A page that is not listed yields null, which decodificar() turns into the replacement
    // character.
    return nullptr;
}

// Bytes below 0x80 are taken as ASCII on any page; higher ones depend on it. 0xE9 is "é" on page
// 16 but "Θ" with no page chosen, since -1 falls back to page 0.
QString decodificar(char byte, int pagina)
{
    const unsigned char b = static_cast<unsigned char>(byte);
    if (b < 0x80)
        return QString(QLatin1Char(byte));
    const char *nome = tabelaDePagina(pagina < 0 ? 0 : pagina);
    if (!nome)
        return QString(QChar::ReplacementCharacter);
    iconv_t cd = iconv_open("UTF-8", nome);
    char in = byte;
    char out[8];
    char *pin = &in, *pout = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // Stays the result when iconv does not know the table or the byte has no character in it.
    QString r(QChar::ReplacementCharacter);
    // iconv_open reports failure as -1 cast to the handle type, not as null, and such a handle
    // must not be closed.
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != static_cast<size_t>(-1))
            r = QString::fromUtf8(out, static_cast<qsizetype>(sizeof out - outLeft));
        iconv_close(cd);
    }
    return r;
}

// Binary-level symbologies: narrow and wide elements of each module width (GS w).
int elementoLargo(int n)
{
    // The first two entries only pad the index. Widths outside 2 to 6 use two and a half times the
    // module, rounded down: 7 gives 17.
    static const int largos[] = {0, 0, 5, 8, 10, 13, 15};
    return (n >= 2 && n <= 6) ? largos[n] : n * 5 / 2;
}

// lerBarras() fills either modulos or the estreitos and largos pair and leaves the rest 0, so the
// caller can add all three terms without asking which kind it has. An unknown symbology keeps all
// of them at 0 and gets width 0.
struct Barras {
    QString dados;
    int modulos = 0;      // modules for multi-level symbologies
    int estreitos = 0;    // binary-level: narrow and wide elements
    int largos = 0;
};

// Code 128 as sent: "{A" "{B" "{C" choose the code set, "{{" is "{", "{S" "{1".."{4" are single symbols.
Barras lerCode128(const QByteArray &d)
{
    Barras r;
    int simbolos = 0;
    char conjunto = 'B';
    for (qsizetype i = 0; i < d.size(); ++i) {
        // One pass is one symbol, even when it consumes two bytes such as "{B" or "{{". For
        // "{Babc" that makes 4 symbols, and (4 + 1) * 11 + 13 = 68 modules.
        ++simbolos;
        const char c = d[i];
        if (c == '{' && i + 1 < d.size()) {
            const char s = d[++i];
            if (s == 'A' || s == 'B' || s == 'C')
                conjunto = s;
            else if (s == '{')
                r.dados += QLatin1Char('{');
            continue;
        }
        // In set C a byte is a number that stands for two digits, so the value 5 reads as "05".
        if (conjunto == 'C')
            r.dados += QStringLiteral("%1").arg(static_cast<unsigned char>(c), 2, 10, QLatin1Char('0'));
        else
            r.dados += QLatin1Char(c);
    }
    r.modulos = (simbolos + 1) * 11 + 13;  // symbols with the start, the check symbol, the stop
    return r;
}

// Expects the symbology numbers 65 to 73; the caller converts the older 0 to 6 first. Quiet zones
// are not part of the counts.
Barras lerBarras(int m, const QByteArray &d)
{
    Barras r;
    r.dados = QString::fromLatin1(d);
    const int k = static_cast<int>(d.size());
    switch (m) {
    case 65: case 67: r.modulos = 95; break;       // UPC-A, EAN-13
    case 66: r.modulos = 51; break;                // UPC-E
    case 68: r.modulos = 67; break;                // EAN-8
    case 69: {                                     // Code 39, start and stop added
        // A character has 3 wide and 6 narrow elements, with a narrow gap between characters.
        // "ABC" becomes 5 characters with start and stop: 15 wide and 34 narrow. Data that begins
        // with "*" is taken to carry both marks already.
        const int caracteres = k + (d.startsWith('*') ? 0 : 2);
        r.largos = 3 * caracteres;
        r.estreitos = 6 * caracteres + caracteres - 1;
        break;
    }
    case 70:                                       // interleaved 2 of 5
        // Digits go in pairs of 4 wide and 6 narrow elements, and an odd count is rounded up. The
        // start adds 4 narrow, the stop 1 wide and 2 narrow: 14 digits give 29 wide and 48 narrow.
        r.largos = (k + 1) / 2 * 4 + 1;
        r.estreitos = (k + 1) / 2 * 6 + 4 + 2;
        break;
    case 71: r.largos = 3 * k; r.estreitos = 4 * k + k - 1; break;  // Codabar, at its widest characters
    // The 4 extra characters are the start, two check characters and the stop; the last module is
    // the closing bar.
    case 72: r.modulos = (k + 4) * 9 + 1; break;   // Code 93
    case 73: return lerCode128(d);
    }
    return r;
}

// Byte-mode QR version for the data at the level, from the QR code standard's tables (libqrencode).
int versaoQR(const QByteArray &dados, int nivel)
{
    // Ordered so that nivel 0 to 3 indexes it directly. The version 0 passed below asks the
    // library for the smallest version that fits.
    static const QRecLevel niveis[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    QRcode *qr = QRcode_encodeData(static_cast<int>(dados.size()), reinterpret_cast<const unsigned char *>(dados.constData()),
                                   0, niveis[qBound(0, nivel, 3)]);
    // The library returns null for data it cannot encode, such as too much of it. 41 is one above
    // the largest QR version, so the symbol still gets a width.
    if (!qr)
        return 41;
    const int v = qr->version;
    QRcode_free(qr);
    return v;
}

// Printer settings that last from one command to the next. The initial values are also those
// restored by ESC @, so a new field needs a default here.
struct Estado {
    int papel = 0;
    bool fonteB = false, negrito = false;
    int largura = 1, altura = 1;
    int pagina = -1;           // none since the last ESC @
    // Set by ESC @ and cleared by ESC t or by the first character printed, whichever comes first.
    bool pendentePagina = false;
    int alinhamento = 0;
    int espacoDireita = 0;
    int moduloBarras = 3;
    // The model and level are kept as the raw operands, which are digit codes: 50 is "2" and 48 is
    // "0".
    int qrModelo = 50, qrModulo = 3, qrNivel = 48;
    QByteArray qrDados;
    bool modoPagina = false;
    int regiaoX = 0, regiaoLargura = 0, direcao = 0;
    bool regiaoDefinida = false;

    int area() const
    {
        if (!modoPagina || !regiaoDefinida)
            return papel;
        // Clips the region at the paper edge: on 576 dots, a region at x 100 that is 600 wide
        // leaves 476.
        return qMax(0, qMin(regiaoLargura, papel - regiaoX));
    }
    void inicializar()
    {
        // The paper width belongs to the printer and not to the stream, so it outlives the reset.
        const int p = papel;
        *this = Estado{};
        papel = p;
    }
};

} // namespace

// i points at the first byte of the current command. Each branch has to move it past the whole
// command, or the operands would be read as text.
LeitorEscPos::LeitorEscPos(const QByteArray &b, int larguraPapel)
{
    Estado e;
    e.papel = larguraPapel;
    Linha linha;
    bool linhaAberta = false;

    // Gives 0 past the end, so looking ahead needs no bounds check of its own.
    auto u = [&](qsizetype i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0; };
    // With sempre a blank line is recorded too, as LF needs; the other callers add nothing when no
    // text is open. The area and mode are read here, so a command that changes them must close the
    // line first.
    auto fecharLinha = [&](bool sempre) {
        if (!linhaAberta && !sempre)
            return;
        linha.area = e.area();
        linha.modoPagina = e.modoPagina;
        linhas.append(linha);
        linha = Linha{};
        linhaAberta = false;
    };
    // Called for whatever prints or feeds, so aposCorte ends up true only when nothing of the kind
    // followed the last cut.
    auto moverPapel = [&] { aposCorte = false; };
    auto caractere = [&](char c) {
        if (!linhaAberta) {
            // The first character fixes the line's alignment; an ESC a in the middle of the line
            // applies from the next one.
            linha.alinhamento = e.alinhamento;
            linhaAberta = true;
        }
        // Text printed after a reset with no ESC t in between is counted once per reset, not once
        // per character.
        if (e.pendentePagina) {
            ++resetsSemPagina;
            e.pendentePagina = false;
        }
        if (static_cast<unsigned char>(c) >= 0x80 && e.pagina < 0)
            linha.semPagina = true;
        const QString t = decodificar(c, e.pagina);
        // A new run starts whenever the font, weight or size differs from the last run, so
        // linha.trechos splits the line by style.
        if (linha.trechos.isEmpty() || linha.trechos.last().fonteB != e.fonteB || linha.trechos.last().negrito != e.negrito ||
            linha.trechos.last().largura != e.largura || linha.trechos.last().altura != e.altura)
            linha.trechos.append(Trecho{QString(), e.fonteB, e.negrito, e.largura, e.altura});
        linha.trechos.last().texto += t;
        linha.texto += t;
        // Font A cells are 12 dots wide and font B cells 9. The right spacing is scaled along with
        // them: font B with spacing 1 at double width takes (9 + 1) * 2 = 20 dots.
        linha.largura += ((e.fonteB ? 9 : 12) + e.espacoDireita) * e.largura;
        moverPapel();
    };

    qsizetype i = 0;
    // n counts from the start of the command, prefix included. On a truncated command i jumps to
    // the end, which stops the main loop.
    auto precisa = [&](qsizetype n) {
        if (i + n > b.size()) {
            erros << QStringLiteral("comando incompleto no byte %1").arg(i);
            i = b.size();
            return false;
        }
        return true;
    };

    while (i < b.size()) {
        const unsigned char c = u(i);
        if (c == 0x0A) {  // LF
            fecharLinha(true);
            moverPapel();
            ++i;
            continue;
        }
        // CR is ignored, so CR LF yields one line and not two.
        if (c == 0x0D) {
            ++i;
            continue;
        }
        if (c == 0x0C) {  // FF: in page mode prints the page and returns to standard mode
            // Closed before the mode is cleared, so the last line still counts as page mode and is
            // measured against the region.
            fecharLinha(false);
            e.modoPagina = false;
            moverPapel();
            ++i;
            continue;
        }
        // A status request that prints nothing. It is matched here because its bytes would
        // otherwise be reported as control bytes.
        if (c == 0x10 && u(i + 1) == 0x04) {  // DLE EOT n
            i += 3;
            continue;
        }
        if (c == 0x1B) {
            if (!precisa(2))
                break;
            const unsigned char f = u(i + 1);
            switch (f) {
            case '@':
                // Text not yet printed is thrown away by a reset and does not appear in linhas.
                linha = Linha{};
                linhaAberta = false;
                e.inicializar();
                // Has to follow inicializar(), which would clear it.
                e.pendentePagina = true;
                ++resets;
                i += 2;
                continue;
            case 't':
                if (!precisa(3))
                    break;
                e.pagina = u(i + 2);
                e.pendentePagina = false;
                paginas << e.pagina;
                i += 3;
                continue;
            case '!': {
                if (!precisa(3))
                    break;
                // Sets all four styles at once, so 0 returns to plain text and 0x38 means bold
                // with double height and double width.
                const int n = u(i + 2);
                e.fonteB = n & 0x01;
                e.negrito = n & 0x08;
                e.altura = (n & 0x10) ? 2 : 1;
                e.largura = (n & 0x20) ? 2 : 1;
                i += 3;
                continue;
            }
            case 'E': case 'G': if (precisa(3)) { e.negrito = u(i + 2) & 1; i += 3; } continue;
            case 'M': if (precisa(3)) { e.fonteB = (u(i + 2) & 1); i += 3; } continue;
            case ' ': if (precisa(3)) { e.espacoDireita = u(i + 2); i += 3; } continue;
            // Accepts both the number and its digit: 1 and 49 each give 1.
            case 'a': if (precisa(3)) { e.alinhamento = u(i + 2) % 48 % 3; i += 3; } continue;
            // These do not affect the widths measured here, but their lengths must be right for
            // the next command to be found; ESC c has one operand more than the rest.
            case '-': case '3': case 'R': case 'V': case '{': case 'c':
                i += (f == 'c') ? 4 : 3;
                continue;
            case '2': i += 2; continue;
            case 'd': case 'J':
                if (!precisa(3))
                    break;
                fecharLinha(false);
                moverPapel();
                i += 3;
                continue;
            case 'p': i += 5; continue;
            case 'L':
                fecharLinha(false);
                e.modoPagina = true;
                i += 2;
                continue;
            case 'S':
                fecharLinha(false);
                e.modoPagina = false;
                i += 2;
                continue;
            case 'T': if (precisa(3)) { e.direcao = u(i + 2) % 48; i += 3; } continue;
            case 'W':
                if (!precisa(10))
                    break;
                // The open line was laid out in the old region, so it is closed before the new one
                // is stored.
                fecharLinha(false);
                // Operands are 16-bit with the low byte first: 0x40 0x02 is 576.
                e.regiaoX = u(i + 2) | (u(i + 3) << 8);
                e.regiaoLargura = u(i + 6) | (u(i + 7) << 8);
                // Directions 1 and 3 turn the text by 90 degrees, so lines run along the region's
                // height and that becomes the available length.
                if (e.direcao == 1 || e.direcao == 3)
                    e.regiaoLargura = u(i + 8) | (u(i + 9) << 8);
                e.regiaoDefinida = true;
                i += 10;
                continue;
            }
            // An unknown code skips two bytes, and its operands, if it has them, are then read as
            // data. Support for a new command needs a case that advances by its full length.
            erros << QStringLiteral("ESC %1 desconhecido no byte %2").arg(f, 2, 16, QLatin1Char('0')).arg(i);
            i += 2;
            continue;
        }
        if (c == 0x1D) {
            if (!precisa(2))
                break;
            const unsigned char f = u(i + 1);
            switch (f) {
            case '!': {
                if (!precisa(3))
                    break;
                // The high half holds the width and the low half the height, each stored as one
                // less than the factor: 0x10 is double width at normal height.
                const int n = u(i + 2);
                e.largura = ((n >> 4) & 0x07) + 1;
                e.altura = (n & 0x07) + 1;
                i += 3;
                continue;
            }
            case 'B': case 'h': case 'H': case 'f': case 'a': case 'I': i += 3; continue;
            case 'w': if (precisa(3)) { e.moduloBarras = u(i + 2); i += 3; } continue;
            case 'V': {
                if (!precisa(3))
                    break;
                const int m = u(i + 2);
                fecharLinha(false);
                ++cortes;
                aposCorte = true;
                // The cut variants listed here carry an extra feed operand, which makes them four
                // bytes long.
                i += (m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104) ? 4 : 3;
                continue;
            }
            case 'L': case 'W': i += 4; continue;
            case 'k': {
                if (!precisa(3))
                    break;
                const int m = u(i + 2);
                QByteArray dados;
                int simbologia = m;
                // There are two forms: symbologies up to 6 end their data with NUL, the others
                // send a length byte first. Adding 65 brings the first form to the numbering of
                // the second, so 4 becomes 69, Code 39.
                if (m <= 6) {
                    const qsizetype fim = b.indexOf('\0', i + 3);
                    if (fim < 0) {
                        erros << QStringLiteral("GS k sem NUL no byte %1").arg(i);
                        i = b.size();
                        continue;
                    }
                    dados = b.mid(i + 3, fim - i - 3);
                    simbologia = m + 65;
                    i = fim + 1;
                } else {
                    const int n = u(i + 3);
                    if (!precisa(4 + n))
                        break;
                    dados = b.mid(i + 4, n);
                    i += 4 + n;
                }
                fecharLinha(false);
                const Barras br = lerBarras(simbologia, dados);
                CodigoBarras cb;
                cb.simbologia = simbologia;
                cb.dados = br.dados;
                cb.modulo = e.moduloBarras;
                // Code 39 with 34 narrow and 15 wide elements at module 2 takes 34 * 2 + 15 * 5 =
                // 143 dots; EAN-13 at module 3 takes 95 * 3 = 285.
                cb.largura = br.modulos * e.moduloBarras + br.estreitos * e.moduloBarras +
                             br.largos * elementoLargo(e.moduloBarras);
                cb.area = e.area();
                cb.modoPagina = e.modoPagina;
                barras.append(cb);
                moverPapel();
                continue;
            }
            case '(': {
                if (!precisa(5))
                    break;
                // Length of what follows the five-byte header, low byte first. It lets functions
                // that are not interpreted be skipped whole.
                const int tam = u(i + 3) | (u(i + 4) << 8);
                if (!precisa(5 + tam))
                    break;
                const QByteArray p = b.mid(i + 5, tam);
                if (u(i + 2) == 'k' && p.size() >= 2 && static_cast<unsigned char>(p[0]) == 49) {
                    const int fn = static_cast<unsigned char>(p[1]);
                    auto arg = [&](int k) { return k < p.size() ? static_cast<unsigned char>(p[k]) : 0; };
                    if (fn == 65)
                        e.qrModelo = arg(2);
                    else if (fn == 67)
                        e.qrModulo = arg(2);
                    else if (fn == 69)
                        e.qrNivel = arg(2);
                    else if (fn == 80)
                        e.qrDados = p.mid(3);
                    else if (fn == 81) {
                        // Only this function prints; the earlier ones just store settings and
                        // data. The data stays stored, so a second print command repeats the
                        // symbol.
                        fecharLinha(false);
                        QRCode q;
                        q.dados = e.qrDados;
                        q.modelo = e.qrModelo == 49 ? 1 : 2;
                        q.modulo = e.qrModulo;
                        q.nivel = qBound(0, e.qrNivel - 48, 3);
                        // Model 1 ends at version 14, so its largest size, 73 modules, is assumed
                        // whatever the data.
                        q.versao = q.modelo == 1 ? 14 : versaoQR(e.qrDados, q.nivel);
                        // A symbol's side is 17 modules plus 4 per version: version 2 at module 3
                        // is 25 * 3 = 75 dots.
                        q.largura = (17 + 4 * q.versao) * q.modulo;
                        q.area = e.area();
                        q.modoPagina = e.modoPagina;
                        qrcodes.append(q);
                        moverPapel();
                    }
                } else if (u(i + 2) == 'L') {
                    fecharLinha(false);
                    moverPapel();
                }
                i += 5 + tam;
                continue;
            }
            case 'v': {  // GS v 0 m xL xH yL yH d...
                if (!precisa(8))
                    break;
                // x counts bytes per row, 8 dots each, and y counts rows, so x * y data bytes
                // follow the header: 72 by 100 is 7200 bytes for 576 dots of width.
                const int x = u(i + 4) | (u(i + 5) << 8);
                const int y = u(i + 6) | (u(i + 7) << 8);
                fecharLinha(false);
                moverPapel();
                i += 8 + x * y;
                continue;
            }
            }
            erros << QStringLiteral("GS %1 desconhecido no byte %2").arg(f, 2, 16, QLatin1Char('0')).arg(i);
            i += 2;
            continue;
        }
        if (c < 0x20 && c != 0x09) {
            erros << QStringLiteral("byte de controle %1 no byte %2").arg(c, 2, 16, QLatin1Char('0')).arg(i);
            ++i;
            continue;
        }
        caractere(static_cast<char>(c));
        ++i;
    }
    // Keeps a last line that was not ended by LF.
    fecharLinha(false);
}

// An empty result means nothing is wider than its area. An exact fit is accepted, and items with
// area 0 are not checked.
QStringList LeitorEscPos::excessos() const
{
    QStringList r;
    for (const Linha &l : linhas) {
        if (l.area > 0 && l.largura > l.area)
            r << QStringLiteral("texto de %1 pontos em %2: %3").arg(l.largura).arg(l.area).arg(l.texto);
    }
    for (const CodigoBarras &c : barras) {
        if (c.area > 0 && c.largura > c.area)
            r << QStringLiteral("código de barras de %1 pontos em %2: %3").arg(c.largura).arg(c.area).arg(c.dados);
    }
    for (const QRCode &q : qrcodes) {
        if (q.area > 0 && q.largura > q.area)
            r << QStringLiteral("QR code de %1 pontos em %2").arg(q.largura).arg(q.area);
    }
    return r;
}

// Blank lines are left out, so positions here need not match those in linhas.
QStringList LeitorEscPos::textos() const
{
    QStringList r;
    for (const Linha &l : linhas) {
        if (!l.texto.isEmpty())
            r << l.texto;
    }
    return r;
}

} // namespace testsupport
