#include "platform/DAZuEscPos.h"

#include <algorithm>

namespace platform {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;

QByteArray cmd(std::initializer_list<int> bytes)
{
    QByteArray b;
    b.reserve(static_cast<qsizetype>(bytes.size()));
    for (int v : bytes)
        b.append(static_cast<char>(v & 0xFF));
    return b;
}

} // namespace

QStringList NomesModelos()
{
    return {QStringLiteral("ppTexto"),       QStringLiteral("ppEscPosEpson"), QStringLiteral("ppEscBematech"),
            QStringLiteral("ppEscDaruma"),   QStringLiteral("ppEscVox"),      QStringLiteral("ppEscDiebold"),
            QStringLiteral("ppEscEpsonP2"),  QStringLiteral("ppCustomPos"),   QStringLiteral("ppEscPosStar"),
            QStringLiteral("ppEscZJiang"),   QStringLiteral("ppEscGPrinter"), QStringLiteral("ppEscDatecs"),
            QStringLiteral("ppEscSunmi"),    QStringLiteral("ppExterno")};
}

TDAZuPosPrinterModelo ModeloDeOrdinal(int ordinal)
{
    if (ordinal < ppTexto || ordinal > ppExterno)
        return ppTexto;
    return static_cast<TDAZuPosPrinterModelo>(ordinal);
}

// ---- generic ESC/POS ----

QStringList TDAZuEscPos::TagsNaoSuportadas() const
{
    return {QStringLiteral("<i>"), QStringLiteral("</i>"), QStringLiteral("<std>"), QStringLiteral("<code11>"),
            QStringLiteral("<msi>")};
}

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
    case pcPadrao:
    case pcUTF8: break;
    }
    return {};
}

QByteArray TDAZuEscPos::EspacoEntreLinhas(int espaco) const
{
    if (espaco > 0)
        return cmd({ESC, '3', qMin(espaco, 255)});
    return cmd({ESC, '2'});
}

QByteArray TDAZuEscPos::Fonte(const TDAZuPosEstadoFonte &e) const
{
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

QByteArray TDAZuEscPos::Inverso(bool ligado) const
{
    return cmd({GS, 'B', ligado ? 1 : 0});
}

QByteArray TDAZuEscPos::Alinhamento(TDAZuPosAlinhamento a) const
{
    const int n = a == TDAZuPosAlinhamento::Centro ? 1 : a == TDAZuPosAlinhamento::Direita ? 2 : 0;
    return cmd({ESC, 'a', n});
}

QByteArray TDAZuEscPos::PularLinhas(int linhas) const
{
    QByteArray b;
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
    return cmd({ESC, 'p', numero == 2 ? 1 : 0, qBound(0, cfg.TempoON, 255), qBound(0, cfg.TempoOFF, 255)});
}

QByteArray TDAZuEscPos::QRCode(const QByteArray &dados, const TDAZuConfigQRCode &cfg) const
{
    const int modelo = cfg.Tipo == 1 ? 49 : 50;
    const int modulo = (cfg.LarguraModulo >= 1 && cfg.LarguraModulo <= 16) ? cfg.LarguraModulo : 4;
    const int erro = 48 + ((cfg.ErrorLevel >= 0 && cfg.ErrorLevel <= 3) ? cfg.ErrorLevel : 0);
    const int tam = static_cast<int>(dados.size()) + 3;
    QByteArray b;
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
    int m = 0;
    QByteArray conteudo = dados;
    switch (tipo) {
    case TDAZuPosTipoBarras::UPCA: m = 65; break;
    case TDAZuPosTipoBarras::EAN13: m = 67; break;
    case TDAZuPosTipoBarras::EAN8: m = 68; break;
    case TDAZuPosTipoBarras::Code39: m = 69; break;
    case TDAZuPosTipoBarras::Inter25: m = 70; break;
    case TDAZuPosTipoBarras::Codabar: m = 71; break;
    case TDAZuPosTipoBarras::Code93: m = 72; break;
    case TDAZuPosTipoBarras::Code128:
    case TDAZuPosTipoBarras::Code128C: {
        m = 73;
        bool digitosPares = tipo == TDAZuPosTipoBarras::Code128C && !dados.isEmpty() && dados.size() % 2 == 0;
        for (char c : dados)
            digitosPares = digitosPares && c >= '0' && c <= '9';
        if (digitosPares) {
            conteudo = QByteArray("{C");
            for (qsizetype i = 0; i < dados.size(); i += 2)
                conteudo.append(static_cast<char>((dados[i] - '0') * 10 + (dados[i + 1] - '0')));
        } else {
            QByteArray d = dados;
            conteudo = QByteArray("{B") + d.replace("{", "{{");
        }
        break;
    }
    case TDAZuPosTipoBarras::Std25:
    case TDAZuPosTipoBarras::Code11:
    case TDAZuPosTipoBarras::MSI: return {};
    }
    if (conteudo.isEmpty() || conteudo.size() > 255)
        return {};
    QByteArray b;
    if (cfg.LarguraLinha > 0)
        b += cmd({GS, 'w', qBound(2, cfg.LarguraLinha, 6)});
    if (cfg.Altura > 0)
        b += cmd({GS, 'h', qMin(cfg.Altura, 255)});
    b += cmd({GS, 'H', cfg.MostrarCodigo ? 2 : 0});
    b += cmd({GS, 'k', m, static_cast<int>(conteudo.size())});
    b += conteudo;
    return b;
}

QByteArray TDAZuEscPos::Logo(const TDAZuConfigLogo &cfg) const
{
    return cmd({GS, '(', 'L', 6, 0, 48, 69, cfg.KeyCode1, cfg.KeyCode2, qBound(1, cfg.FatorX, 2), qBound(1, cfg.FatorY, 2)});
}

QByteArray TDAZuEscPos::Imagem(const QImage &img) const
{
    if (img.isNull())
        return {};
    const QImage g = img.convertToFormat(QImage::Format_Grayscale8);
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
    return cmd({0x0C});
}

TDAZuPosStatusSet TDAZuEscPos::LerStatus(TDAZuPosDevice &porta, int timeOutMs) const
{
    // DLE EOT n: 1 printer, 2 off-line cause, 3 error cause, 4 roll paper sensor. Every answer has bits 1 and 4 set
    // and bits 0 and 7 clear.
    QList<int> respostas;
    porta.LimparEntrada();
    for (int n = 1; n <= 4; ++n) {
        porta.Enviar(cmd({0x10, 0x04, n}));
        const QByteArray r = porta.Ler(1, timeOutMs);
        if (r.size() != 1 || (static_cast<uchar>(r[0]) & 0x93) != 0x12)
            return {stErroLeitura};
        respostas.append(static_cast<uchar>(r[0]));
    }
    TDAZuPosStatusSet st;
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
        if (r.size() < 2 || r.front() != '_' || r.back() != '\0')
            continue;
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
    return linhas > 0 ? QByteArray(linhas, '\n') : QByteArray();
}

std::unique_ptr<TDAZuPosPrinterClass> CriarComandosModelo(TDAZuPosPrinterModelo modelo)
{
    if (modelo == ppTexto)
        return std::make_unique<TDAZuPosTexto>();
    return std::make_unique<TDAZuEscPos>();
}

} // namespace platform
