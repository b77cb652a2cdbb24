/*
 * Builds the byte sequences that drive an ESC/POS receipt printer, together with a plain-text
 * variant that has few commands. Most methods are const and only return bytes for the caller to
 * send; the two that query the printer take a device, write requests to it and read the answers.
 * Printer state such as font, spacing and alignment lives in the printer, not here, so the order
 * in which the returned bytes are sent matters. The width methods compute in dots what the
 * matching print methods would produce, and share the same encoding helper and tables so that both
 * agree. CriarComandosModelo picks the implementation for a model.
 */
#include "platform/DAZuEscPos.h"

#include <algorithm>

namespace platform {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;

// Each value is cut to its low byte, so 256 would go out as 0. Callers therefore clamp or split
// larger numbers before they get here.
QByteArray cmd(std::initializer_list<int> bytes)
{
    QByteArray b;
    b.reserve(static_cast<qsizetype>(bytes.size()));
    for (int v : bytes)
        b.append(static_cast<char>(v & 0xFF));
    return b;
}

// GS k function B: the symbology number and the data as sent. Code 128 gets its code set: C for an even run of
// digits when asked for, else B ("{" doubled). 0 when the model has no such symbology.
int conteudoBarras(TDAZuPosTipoBarras tipo, const QByteArray &dados, QByteArray &conteudo)
{
    conteudo = dados;
    switch (tipo) {
    case TDAZuPosTipoBarras::UPCA: return 65;
    case TDAZuPosTipoBarras::EAN13: return 67;
    case TDAZuPosTipoBarras::EAN8: return 68;
    case TDAZuPosTipoBarras::Code39: return 69;
    case TDAZuPosTipoBarras::Inter25: return 70;
    case TDAZuPosTipoBarras::Codabar: return 71;
    case TDAZuPosTipoBarras::Code93: return 72;
    case TDAZuPosTipoBarras::Code128:
    case TDAZuPosTipoBarras::Code128C: {
        // Code set C packs two digits into one symbol, so an odd count, an empty string or a
        // single non-digit makes the whole text fall back to set B.
        bool digitosPares = tipo == TDAZuPosTipoBarras::Code128C && !dados.isEmpty() && dados.size() % 2 == 0;
        for (char c : dados)
            digitosPares = digitosPares && c >= '0' && c <= '9';
        if (digitosPares) {
            // "1234" becomes "{C" followed by the bytes 12 and 34. A pair is at most 99, below the
            // code of "{" (123), so simbolosCode128 can't mistake a pair for an escape.
            conteudo = QByteArray("{C");
            for (qsizetype i = 0; i < dados.size(); i += 2)
                conteudo.append(static_cast<char>((dados[i] - '0') * 10 + (dados[i + 1] - '0')));
        } else {
            QByteArray d = dados;
            // "{" introduces a code set or function in the data of GS k, so a literal one must be
            // doubled: "A{B" is sent as "{BA{{B". The copy is needed because replace changes its
            // object and dados is const.
            conteudo = QByteArray("{B") + d.replace("{", "{{");
        }
        return 73;
    }
    case TDAZuPosTipoBarras::Std25:
    case TDAZuPosTipoBarras::Code11:
    case TDAZuPosTipoBarras::MSI: break;
    }
    return 0;
}

// Symbol characters of Code 128 data as sent with GS k: the start and every character, shift and function.
int simbolosCode128(const QByteArray &conteudo)
{
    int simbolos = 0;
    for (qsizetype i = 0; i < conteudo.size(); ++i, ++simbolos) {
        // An escape takes two bytes but prints one symbol, so the second byte is skipped. "{C"
        // with the bytes 12 and 34 counts as 3 symbols.
        if (conteudo[i] == '{' && i + 1 < conteudo.size())
            ++i;  // "{A" "{B" "{C" "{S" "{1".."{4" "{{": one symbol each
    }
    return simbolos;
}

// Binary-level symbologies: the narrow and wide element widths of each GS w module width.
int largo(int modulo)
{
    switch (modulo) {
    case 2: return 5;
    case 3: return 8;
    case 4: return 10;
    case 5: return 13;
    case 6: return 15;
    }
    // Fallback for module widths outside the table: two and a half times the narrow element,
    // rounded down, so 1 gives 2.
    return modulo * 5 / 2;
}

// Data capacity in bytes of model-2 QR codes, versions 1 to 40, error levels L, M, Q, H.
constexpr int capacidadeQRBytes[40][4] = {
    {17, 14, 11, 7},         {32, 26, 20, 14},        {53, 42, 32, 24},        {78, 62, 46, 34},
    {106, 84, 60, 44},       {134, 106, 74, 58},      {154, 122, 86, 64},      {192, 152, 108, 84},
    {230, 180, 130, 98},     {271, 213, 151, 119},    {321, 251, 177, 137},    {367, 287, 203, 155},
    {425, 331, 241, 177},    {458, 362, 258, 194},    {520, 412, 292, 220},    {586, 450, 322, 250},
    {644, 504, 364, 280},    {718, 560, 394, 310},    {792, 624, 442, 338},    {858, 666, 482, 382},
    {929, 711, 509, 403},    {1003, 779, 565, 439},   {1091, 857, 611, 461},   {1171, 911, 661, 511},
    {1273, 997, 715, 535},   {1367, 1059, 751, 593},  {1465, 1125, 805, 625},  {1528, 1190, 868, 658},
    {1628, 1264, 908, 698},  {1732, 1370, 982, 742},  {1840, 1452, 1030, 790}, {1952, 1538, 1112, 842},
    {2068, 1628, 1168, 898}, {2188, 1722, 1228, 958}, {2303, 1809, 1283, 983}, {2431, 1911, 1351, 1051},
    {2563, 1989, 1423, 1093}, {2699, 2099, 1499, 1139}, {2809, 2213, 1579, 1219}, {2953, 2331, 1663, 1273},
};

} // namespace

// The names run from ppTexto to ppExterno, the same two ends that ModeloDeOrdinal takes as its
// bounds.
QStringList NomesModelos()
{
    return {QStringLiteral("ppTexto"),       QStringLiteral("ppEscPosEpson"), QStringLiteral("ppEscBematech"),
            QStringLiteral("ppEscDaruma"),   QStringLiteral("ppEscVox"),      QStringLiteral("ppEscDiebold"),
            QStringLiteral("ppEscEpsonP2"),  QStringLiteral("ppCustomPos"),   QStringLiteral("ppEscPosStar"),
            QStringLiteral("ppEscZJiang"),   QStringLiteral("ppEscGPrinter"), QStringLiteral("ppEscDatecs"),
            QStringLiteral("ppEscSunmi"),    QStringLiteral("ppExterno")};
}

// The range is checked before the cast, so an unknown number, for instance from a stored setting,
// ends as plain text and not as an invalid enum value.
TDAZuPosPrinterModelo ModeloDeOrdinal(int ordinal)
{
    if (ordinal < ppTexto || ordinal > ppExterno)
        return ppTexto;
    return static_cast<TDAZuPosPrinterModelo>(ordinal);
}

// ---- generic ESC/POS ----

QStringList TDAZuEscPos::TagsNaoSuportadas() const
{
    // The three bar code tags here match the types for which conteudoBarras returns 0. Keep both
    // in step when a symbology is added.
    return {QStringLiteral("<i>"), QStringLiteral("</i>"), QStringLiteral("<std>"), QStringLiteral("<code11>"),
            QStringLiteral("<msi>")};
}

// ESC @ puts the printer back to its power-on settings, so code page, font, spacing and alignment
// have to be sent again after it.
QByteArray TDAZuEscPos::Zera() const
{
    return cmd({ESC, '@'});
}

QByteArray TDAZuEscPos::PaginaCodigo(TDAZuPosPaginaCodigo pagina) const
{
    switch (pagina) {
    case pc437: return cmd({ESC, 't', 0});
    case pc850: return cmd({ESC, 't', 2});
    case pc860: return cmd({ESC, 't', 3});
    case pc1252: return cmd({ESC, 't', 16});
    case pc852: return cmd({ESC, 't', 18});
    case pcPadrao: return cmd({ESC, 't', 16});  // the text is narrowed into Windows-1252
    // UTF-8 has no ESC t number here, so the result is empty and the printer keeps its current
    // page.
    case pcUTF8: break;
    }
    return {};
}

QByteArray TDAZuEscPos::EspacoEntreLinhas(int espaco) const
{
    // Zero or a negative value selects the printer's default spacing. Larger ones stop at 255, as
    // cmd would otherwise wrap 256 round to 0.
    if (espaco > 0)
        return cmd({ESC, '3', qMin(espaco, 255)});
    return cmd({ESC, '2'});
}

QByteArray TDAZuEscPos::Fonte(const TDAZuPosEstadoFonte &e) const
{
    // ESC ! replaces all these attributes at once, so the byte is built from the complete state
    // and whatever is not set in it is switched off. Bold with double width gives 0x08 + 0x20 =
    // 0x28.
    int n = 0;
    if (e.condensado)
        n |= 0x01;
    if (e.negrito)
        n |= 0x08;
    if (e.alto)
        n |= 0x10;
    if (e.expandido)
        n |= 0x20;
    if (e.sublinhado)
        n |= 0x80;
    return cmd({ESC, '!', n});
}

// Reverse printing has no bit in ESC !, so Fonte neither sets nor clears it and it must be
// switched off on its own.
QByteArray TDAZuEscPos::Inverso(bool ligado) const
{
    return cmd({GS, 'B', ligado ? 1 : 0});
}

QByteArray TDAZuEscPos::Alinhamento(TDAZuPosAlinhamento a) const
{
    // Any value other than Centro and Direita aligns to the left. The printer obeys ESC a only at
    // the start of a line.
    const int n = a == TDAZuPosAlinhamento::Centro ? 1 : a == TDAZuPosAlinhamento::Direita ? 2 : 0;
    return cmd({ESC, 'a', n});
}

QByteArray TDAZuEscPos::PularLinhas(int linhas) const
{
    QByteArray b;
    // The count is a single byte, so long feeds are split: 600 lines go out as 255, 255 and 90.
    // Zero or less yields no bytes.
    while (linhas > 0) {
        const int n = qMin(linhas, 255);
        b += cmd({ESC, 'd', n});
        linhas -= n;
    }
    return b;
}

QByteArray TDAZuEscPos::Corte(bool parcial) const
{
    return cmd({GS, 'V', parcial ? 1 : 0});
}

QByteArray TDAZuEscPos::Gaveta(int numero, const TDAZuConfigGaveta &cfg) const
{
    // Only number 2 selects the second connector pin; any other number opens the first drawer. The
    // pulse times are clamped to fit one byte each.
    return cmd({ESC, 'p', numero == 2 ? 1 : 0, qBound(0, cfg.TempoON, 255), qBound(0, cfg.TempoOFF, 255)});
}

QByteArray TDAZuEscPos::QRCode(const QByteArray &dados, const TDAZuConfigQRCode &cfg) const
{
    const int modelo = cfg.Tipo == 1 ? 49 : 50;
    const int modulo = cfg.Modulo();
    // The level travels as the digit 48 to 51, and one out of range falls back to 0 (L).
    // LarguraQRCode applies the same fallback, so the width it computes stays that of the printed
    // symbol.
    const int erro = 48 + ((cfg.ErrorLevel >= 0 && cfg.ErrorLevel <= 3) ? cfg.ErrorLevel : 0);
    // The length counts the three bytes 49, 80, 48 that precede the data, and goes low byte first:
    // 300 bytes of data give 303, sent as 47 and 1.
    const int tam = static_cast<int>(dados.size()) + 3;
    QByteArray b;
    // Model, module size and error level come before the data is stored, and the last command
    // prints what was stored. Printing earlier would use the previous settings or symbol.
    b += cmd({GS, '(', 'k', 4, 0, 49, 65, modelo, 0});
    b += cmd({GS, '(', 'k', 3, 0, 49, 67, modulo});
    b += cmd({GS, '(', 'k', 3, 0, 49, 69, erro});
    b += cmd({GS, '(', 'k', tam & 0xFF, (tam >> 8) & 0xFF, 49, 80, 48});
    b += dados;
    b += cmd({GS, '(', 'k', 3, 0, 49, 81, 48});
    return b;
}


QByteArray TDAZuEscPos::CodigoBarras(TDAZuPosTipoBarras tipo, const QByteArray &dados, const TDAZuConfigBarras &cfg) const
{
    QByteArray conteudo;
    const int m = conteudoBarras(tipo, dados, conteudo);
    // The length is tested after encoding because GS k gives it one byte and the encoding can grow
    // the data: 254 plain Code 128 characters become 256 with "{B" and are refused with an empty
    // result.
    if (m == 0 || conteudo.isEmpty() || conteudo.size() > 255)
        return {};
    // The module width is always sent: the printer's own may have been changed.
    QByteArray b = cmd({GS, 'w', cfg.Modulo()});
    // Without a positive height, the printer's current height stays in force.
    if (cfg.Altura > 0)
        b += cmd({GS, 'h', qMin(cfg.Altura, 255)});
    b += cmd({GS, 'H', cfg.MostrarCodigo ? 2 : 0});
    b += cmd({GS, 'k', m, static_cast<int>(conteudo.size())});
    b += conteudo;
    return b;
}

int TDAZuEscPos::LarguraCaractere(const TDAZuPosEstadoFonte &estado) const
{
    // Cells are 12 dots wide in the normal font and 9 in the condensed one, doubled when expanded,
    // so condensed and expanded together take 18.
    return (estado.condensado ? 9 : 12) * (estado.expandido ? 2 : 1);
}

int TDAZuEscPos::LarguraCodigoBarras(TDAZuPosTipoBarras tipo, const QByteArray &dados, int modulo) const
{
    QByteArray conteudo;
    // The same refusals as in CodigoBarras, so a code that would not be printed measures 0.
    if (conteudoBarras(tipo, dados, conteudo) == 0 || conteudo.isEmpty() || conteudo.size() > 255)
        return 0;
    // n is the narrow element and w the wide one, in dots; w matters only to the symbologies with
    // two element widths.
    const int n = modulo, w = largo(modulo);
    const int k = static_cast<int>(dados.size());
    switch (tipo) {
    case TDAZuPosTipoBarras::UPCA:
    case TDAZuPosTipoBarras::EAN13: return 95 * n;
    case TDAZuPosTipoBarras::EAN8: return 67 * n;
    // The four extra characters are start, stop and two check characters of 9 modules each, and
    // the final 1 is the closing bar. Three characters at module 2 take (7 * 9 + 1) * 2 = 128
    // dots.
    case TDAZuPosTipoBarras::Code93: return ((k + 4) * 9 + 1) * n;
    case TDAZuPosTipoBarras::Code128:
    // The count already includes the start symbol; 1 is added for the check symbol and 13 modules
    // for the stop. "1234" in set C at module 2 takes ((3 + 1) * 11 + 13) * 2 = 114 dots.
    case TDAZuPosTipoBarras::Code128C: return ((simbolosCode128(conteudo) + 1) * 11 + 13) * n;
    case TDAZuPosTipoBarras::Code39: {
        // Start and stop asterisks are added to the count unless the data already begins with one.
        // Three characters without them at module 2 give 5 * 27 + 4 * 2 = 143 dots, the last term
        // being the gaps between characters.
        const int caracteres = k + (dados.startsWith('*') ? 0 : 2);
        return caracteres * (3 * w + 6 * n) + (caracteres - 1) * n;
    }
    // Digits are encoded in pairs, so an odd count is rounded up. Four digits at module 2 take 2 *
    // 32 for the pairs, 8 for the start and 9 for the stop, 81 dots in all.
    case TDAZuPosTipoBarras::Inter25: return (k + 1) / 2 * (4 * w + 6 * n) + 4 * n + w + 2 * n;
    // The start and stop letters are expected within the data, so none are added. Each character
    // is counted with three wide elements.
    case TDAZuPosTipoBarras::Codabar: return k * (3 * w + 4 * n) + (k - 1) * n;
    case TDAZuPosTipoBarras::Std25:
    case TDAZuPosTipoBarras::Code11:
    case TDAZuPosTipoBarras::MSI: break;
    }
    return 0;
}

int TDAZuEscPos::LarguraQRCode(const QByteArray &dados, const TDAZuConfigQRCode &cfg) const
{
    int versao = 14;  // model 1: its largest version
    if (cfg.Tipo != 1) {
        const int nivel = (cfg.ErrorLevel >= 0 && cfg.ErrorLevel <= 3) ? cfg.ErrorLevel : 0;
        versao = 1;
        // Finds the smallest version that holds the data: 100 bytes at level L pass version 4 (78)
        // and stop at 5 (106), which is 37 modules wide. Data beyond the table is measured as
        // version 40.
        while (versao < 40 && capacidadeQRBytes[versao - 1][nivel] < dados.size())
            ++versao;
    }
    return (17 + 4 * versao) * cfg.Modulo();
}

QByteArray TDAZuEscPos::Logo(const TDAZuConfigLogo &cfg) const
{
    // The 6 is the number of bytes that follow the length, so it must change if a parameter is
    // added or removed. The scale factors are held to 1 or 2.
    return cmd({GS, '(', 'L', 6, 0, 48, 69, cfg.KeyCode1, cfg.KeyCode2, qBound(1, cfg.FatorX, 2), qBound(1, cfg.FatorY, 2)});
}

QByteArray TDAZuEscPos::Imagem(const QImage &img) const
{
    if (img.isNull())
        return {};
    const QImage g = img.convertToFormat(QImage::Format_Grayscale8);
    // Rows are sent in whole bytes, so the width is rounded up: 100 pixels take 13 bytes and the
    // last 4 bits stay white.
    const int larguraBytes = (g.width() + 7) / 8;
    const int altura = g.height();
    if (larguraBytes > 0xFFFF || altura > 0xFFFF)
        return {};
    QByteArray b = cmd({GS, 'v', '0', 0, larguraBytes & 0xFF, larguraBytes >> 8, altura & 0xFF, altura >> 8});
    for (int y = 0; y < altura; ++y) {
        const uchar *linha = g.constScanLine(y);
        for (int xb = 0; xb < larguraBytes; ++xb) {
            int byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = xb * 8 + bit;
                // The bound keeps the padding bits from reading past the row. Grey levels below
                // 128 print as black, with the leftmost pixel in the highest bit.
                if (x < g.width() && linha[x] < 128)
                    byte |= 0x80 >> bit;
            }
            b.append(static_cast<char>(byte));
        }
    }
    return b;
}

QByteArray TDAZuEscPos::ModoPaginaInicio() const
{
    return cmd({ESC, 'L'});
}

QByteArray TDAZuEscPos::ModoPaginaRegiao(const TDAZuPosRegiaoModoPagina &r) const
{
    // Values are clamped to 16 bits before being split, low byte first: 600 is sent as 88 and 2.
    auto lo = [](int v) { return qBound(0, v, 0xFFFF) & 0xFF; };
    auto hi = [](int v) { return (qBound(0, v, 0xFFFF) >> 8) & 0xFF; };
    QByteArray b = cmd({ESC, 'T', qBound(0, r.Direcao, 3)});
    b += cmd({ESC, 'W', lo(r.Esquerda), hi(r.Esquerda), lo(r.Topo), hi(r.Topo), lo(r.Largura), hi(r.Largura),
              lo(r.Altura), hi(r.Altura)});
    b += EspacoEntreLinhas(r.EspacoEntreLinhas);
    return b;
}

QByteArray TDAZuEscPos::ModoPaginaFim() const
{
    // In page mode a form feed prints the composed page and returns the printer to standard mode.
    return cmd({0x0C});
}

TDAZuPosStatusSet TDAZuEscPos::LerStatus(TDAZuPosDevice &porta, int timeOutMs) const
{
    // DLE EOT n: 1 printer, 2 off-line cause, 3 error cause, 4 roll paper sensor. Every answer has bits 1 and 4 set
    // and bits 0 and 7 clear.
    QList<int> respostas;
    // Bytes left over from earlier traffic would be taken for the first answer and shift all the
    // following ones.
    porta.LimparEntrada();
    for (int n = 1; n <= 4; ++n) {
        porta.Enviar(cmd({0x10, 0x04, n}));
        const QByteArray r = porta.Ler(1, timeOutMs);
        // One missing or malformed answer ends the query with stErroLeitura alone, so partial
        // results are never returned. 0x16 passes, as 0x16 & 0x93 is 0x12.
        if (r.size() != 1 || (static_cast<uchar>(r[0]) & 0x93) != 0x12)
            return {stErroLeitura};
        respostas.append(static_cast<uchar>(r[0]));
    }
    TDAZuPosStatusSet st;
    // Paper end and error can each be reported by two different answers, hence the duplicate
    // check.
    auto marca = [&](bool cond, TDAZuPosStatus s) {
        if (cond && !st.contains(s))
            st.append(s);
    };
    marca(respostas[0] & 0x08, stOffLine);
    marca(respostas[0] & 0x04, stGavetaAberta);
    marca(respostas[1] & 0x04, stTampaAberta);
    marca(respostas[1] & 0x20, stSemPapel);
    marca(respostas[1] & 0x40, stErro);
    marca(respostas[2] & 0x68, stErro);
    marca(respostas[3] & 0x0C, stPoucoPapel);
    marca(respostas[3] & 0x60, stSemPapel);
    std::sort(st.begin(), st.end());
    return st;
}

QString TDAZuEscPos::LerInformacoes(TDAZuPosDevice &porta, int timeOutMs) const
{
    // GS I n with n 66 maker, 67 model, 65 firmware, 68 serial: answered as "_" + text + NUL.
    const struct {
        int n;
        const char *rotulo;
    } itens[] = {{66, "Fabricante"}, {67, "Modelo"}, {65, "Firmware"}, {68, "Número de série"}};
    QStringList linhas;
    porta.LimparEntrada();
    for (const auto &item : itens) {
        porta.Enviar(cmd({GS, 'I', item.n}));
        QByteArray r = porta.Ler(81, timeOutMs, 0);
        // An item that is unanswered or badly framed is left out and the next one is still asked,
        // so the result may hold fewer lines or be empty.
        if (r.size() < 2 || r.front() != '_' || r.back() != '\0')
            continue;
        // Drops the leading "_" and the final NUL: "_ABC" plus NUL is 5 bytes, and mid(1, 3)
        // leaves "ABC".
        const QString texto = QString::fromLatin1(r.mid(1, r.size() - 2)).trimmed();
        if (!texto.isEmpty())
            linhas << QString::fromUtf8(item.rotulo) + QStringLiteral(": ") + texto;
    }
    return linhas.join(QLatin1Char('\n'));
}

QStringList NomesStatus()
{
    return {QStringLiteral("stErro"),        QStringLiteral("stApenasEscrita"), QStringLiteral("stPoucoPapel"),
            QStringLiteral("stSemPapel"),    QStringLiteral("stGavetaAberta"),  QStringLiteral("stImprimindo"),
            QStringLiteral("stOffLine"),     QStringLiteral("stTampaAberta"),   QStringLiteral("stErroLeitura"),
            QStringLiteral("stSlip"),        QStringLiteral("stMICR"),          QStringLiteral("stAguardandoSlip"),
            QStringLiteral("stTOF"),         QStringLiteral("stBOF")};
}

// ---- plain text ----

QStringList TDAZuPosTexto::TagsNaoSuportadas() const
{
    return {QStringLiteral("<i>"),      QStringLiteral("</i>"),      QStringLiteral("</logo>"),
            QStringLiteral("<bmp>"),    QStringLiteral("<qrcode>"),  QStringLiteral("<ean8>"),
            QStringLiteral("<ean13>"),  QStringLiteral("<std>"),     QStringLiteral("<inter>"),
            QStringLiteral("<code11>"), QStringLiteral("<code39>"),  QStringLiteral("<code93>"),
            QStringLiteral("<code128>"), QStringLiteral("<code128c>"), QStringLiteral("<upca>"),
            QStringLiteral("<codabar>"), QStringLiteral("<msi>"),    QStringLiteral("<mp>"),
            QStringLiteral("</abre_gaveta>")};
}

QByteArray TDAZuPosTexto::PularLinhas(int linhas) const
{
    // Feeds with real line breaks in place of a command, so no limit of 255 applies.
    return linhas > 0 ? QByteArray(linhas, '\n') : QByteArray();
}

std::unique_ptr<TDAZuPosPrinterClass> CriarComandosModelo(TDAZuPosPrinterModelo modelo)
{
    // Every model except ppTexto shares the generic ESC/POS commands, ppExterno included. The
    // caller owns the returned object.
    if (modelo == ppTexto)
        return std::make_unique<TDAZuPosTexto>();
    return std::make_unique<TDAZuEscPos>();
}

} // namespace platform
