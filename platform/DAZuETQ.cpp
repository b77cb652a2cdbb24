/*
 * Builds labels as printer commands and sends them to a device. Ativar picks the writer for the
 * chosen Modelo and opens the port; the drawing methods then convert positions with pontos and
 * append the writer's commands to m_buffer, and Imprimir closes the open label and sends the whole
 * buffer. m_emEtiqueta tells whether a label is open, so a drawing call can start one by itself.
 * The writer stays the one picked by Ativar while pontos reads Modelo at each call, so a change of
 * Modelo needs a new Ativar.
 */
#include "platform/DAZuETQ.h"

#include "platform/DAZuPosDevice.h"

#include <QDateTime>
#include <QFile>
#include <QStringConverter>

#include <algorithm>

namespace platform {

namespace {

int dpiValor(TDAZuETQDPI dpi)
{
    switch (dpi) {
    case TDAZuETQDPI::dpi300: return 300;
    case TDAZuETQDPI::dpi600: return 600;
    default: return 203;
    }
}

QByteArray n(int v) { return QByteArray::number(v); }

// Fixed-width field for formats without separators: 50 in four places is 0050, and a negative
// number becomes zeros. Callers must pass numbers that fit, since a longer one keeps just its
// first digits: 12345 in four places is 1234.
QByteArray z(int v, int largura)
{
    return QByteArray::number(std::max(0, v)).rightJustified(largura, '0', true);
}

// Printer text is Windows-1252.
QByteArray t1252(const QString &s)
{
    QStringEncoder enc("windows-1252");
    return QByteArray(enc(s));
}

QByteArray aspas(const QString &s)
{
    QByteArray b = t1252(s);
    // Backslashes are doubled first; in the other order the ones added before the quotes would be
    // doubled too.
    b.replace('\\', "\\\\");
    b.replace('"', "\\\"");
    return '"' + b + '"';
}

} // namespace

int MilimetrosParaPontos(int milimetros, TDAZuETQDPI dpi)
{
    // An inch is 25.4 mm, so the dots are mm * dpi * 10 / 254, and adding 127 rounds to the
    // nearest for positive lengths. 10 mm at 203 dpi is (20300 + 127) / 254 = 80. The 64-bit
    // product leaves room for large inputs.
    const qint64 x = qint64(milimetros) * dpiValor(dpi) * 10;
    return int((x + 127) / 254);
}

// One printer language. Coordinates arrive in dots (`d`) or, for PPLA, in tenths of a millimetre.
class TDAZuETQ::Escritor {
public:
    // Keeps a reference, not a copy, so inicio sees the settings as they stand when a label
    // starts. The TDAZuETQ must outlive its writer.
    explicit Escritor(const TDAZuETQ &e) : etq(e) {}
    virtual ~Escritor() = default;
    virtual QByteArray inicio() = 0;
    virtual QByteArray texto(int rot, const QString &fonte, int mh, int mv, int v, int h, const QString &s, int sub,
                             bool reverso) = 0;
    virtual QByteArray barras(int rot, TDAZuETQBarra tipo, int larga, int fina, int v, int h, const QString &s, int alt,
                              bool exibe) = 0;
    virtual QByteArray caixa(int v, int h, int larg, int alt, int ev, int eh, int canto) = 0;
    // Languages without colour commands inherit these empty results, so a colour call adds no
    // command of its own to their labels.
    virtual QByteArray cor(quint32, int, quint32, int) { return {}; }
    virtual QByteArray corPadrao() { return {}; }
    virtual QByteArray fim(int copias, int avanco) = 0;
    const TDAZuETQ &etq;
};

namespace {

// ZPL II: one ^XA ... ^XZ format per label, coordinates in dots.
class EscritorZPL : public TDAZuETQ::Escritor {
public:
    using Escritor::Escritor;
    QByteArray inicio() override
    {
        QByteArray b = "^XA\r\n";
        if (etq.LimparMemoria)
            b += "^IDR:*.*^FS\r\n";
        // Zero or less leaves the printer's own darkness in force. The command takes two digits up
        // to 30, so 8 is sent as 08.
        if (etq.Temperatura > 0)
            b += "~SD" + z(std::min(etq.Temperatura, 30), 2) + "\r\n";
        // Zero counts as a speed here and is sent; a negative value leaves the printer's setting
        // alone.
        if (etq.Velocidade >= 0)
            b += "^PR" + n(etq.Velocidade) + "\r\n";
        if (etq.BackFeed == TDAZuETQBackFeed::bfOn)
            b += "~JSA\r\n";
        else if (etq.BackFeed == TDAZuETQBackFeed::bfOff)
            b += "~JSN\r\n";
        return b + "^LH0,0\r\n";
    }
    // The letters stand for 0, 90, 180 and 270 degrees; the mask keeps the index inside the table.
    static char rotacao(int r) { return "NRIB"[r & 3]; }
    QByteArray texto(int rot, const QString &fonte, int mh, int mv, int v, int h, const QString &s, int, bool reverso) override
    {
        const QByteArray f = fonte.isEmpty() ? QByteArray("0") : t1252(fonte.left(1)).toUpper();
        // ZPL places a field by x and then y, so horizontal goes first, but a font takes height
        // before width, so the vertical multiplier precedes the horizontal one.
        return "^FO" + n(h) + "," + n(v) + "^A" + f + rotacao(rot) + "," + n(mv) + "," + n(mh) + (reverso ? "^FR" : "")
               + "^FD" + t1252(s) + "^FS\r\n";
    }
    QByteArray barras(int rot, TDAZuETQBarra tipo, int larga, int fina, int v, int h, const QString &s, int alt,
                      bool exibe) override
    {
        // Indexed by the value of TDAZuETQBarra, so the order must follow that enum; the tables of
        // the other writers depend on it too.
        static const char *codigos[] = {"^BE", "^B8", "^BJ", "^B2", "^BC", "^B3", "^BA", "^BU", "^BK", "^BM", "^B1"};
        // The wide to narrow ratio is worked out in tenths and held between 2.0 and 3.0, the range
        // ZPL accepts. Wide 5 and narrow 2 give 25, sent as 2.5; a narrow bar of zero gives 2.0.
        const int razao10 = std::clamp(fina > 0 ? larga * 10 / fina : 20, 20, 30);
        const QByteArray razao = n(razao10 / 10) + "." + n(razao10 % 10);
        return "^FO" + n(h) + "," + n(v) + "^BY" + n(std::max(1, fina)) + "," + razao + "," + n(alt) + codigos[int(tipo)]
               + rotacao(rot) + "," + n(alt) + "," + (exibe ? "Y" : "N") + ",N^FD" + t1252(s) + "^FS\r\n";
    }
    QByteArray caixa(int v, int h, int larg, int alt, int ev, int eh, int canto) override
    {
        // The box command has one thickness for all sides, so the larger of the two is used, with
        // at least one dot.
        return "^FO" + n(h) + "," + n(v) + "^GB" + n(larg) + "," + n(alt) + "," + n(std::max({ev, eh, 1})) + ",B,"
               + n(std::clamp(canto, 0, 8)) + "^FS\r\n";
    }
    // The quantity has to come before ^XZ, which ends the format and starts printing.
    QByteArray fim(int copias, int) override { return "^PQ" + n(copias) + "\r\n^XZ\r\n"; }
};

// EPL2, and PPLB with its own set-up lines: one label between N and P, coordinates in dots.
class EscritorEPL : public TDAZuETQ::Escritor {
public:
    EscritorEPL(const TDAZuETQ &e, bool pplb) : Escritor(e), m_pplb(pplb) {}
    QByteArray inicio() override
    {
        // The leading line break ends any partial line the printer still holds, so that N is read
        // as a command and clears the image buffer.
        QByteArray b = "\r\nN\r\n";
        if (m_pplb)
            b += "ZT\r\n";
        if (etq.LimparMemoria)
            b += m_pplb ? "M\r\n" : "FK\"*\"\r\n";
        // Sent for positive values and capped at 15, the top of the density range.
        if (etq.Temperatura > 0)
            b += "D" + n(std::min(etq.Temperatura, 15)) + "\r\n";
        if (etq.Velocidade >= 0)
            b += "S" + n(etq.Velocidade) + "\r\n";
        if (etq.BackFeed == TDAZuETQBackFeed::bfOn)
            b += "JF\r\n";
        else if (etq.BackFeed == TDAZuETQBackFeed::bfOff)
            b += "JB\r\n";
        return b;
    }
    QByteArray texto(int rot, const QString &fonte, int mh, int mv, int v, int h, const QString &s, int, bool reverso) override
    {
        const QByteArray f = fonte.isEmpty() ? QByteArray("1") : t1252(fonte.left(1));
        // The text is quoted, so aspas escapes quotes and backslashes that would otherwise end it
        // early or change it.
        return "A" + n(h) + "," + n(v) + "," + n(rot) + "," + f + "," + n(mh) + "," + n(mv) + "," + (reverso ? "R" : "N")
               + "," + aspas(s) + "\r\n";
    }
    QByteArray barras(int rot, TDAZuETQBarra tipo, int larga, int fina, int v, int h, const QString &s, int alt,
                      bool exibe) override
    {
        static const char *codigos[] = {"E30", "E80", "2", "2", "1", "3", "9", "UA0", "K", "M", "1"};
        // EPL wants the narrow bar before the wide one, the reverse of this method's parameters.
        return "B" + n(h) + "," + n(v) + "," + n(rot) + "," + codigos[int(tipo)] + "," + n(fina) + "," + n(larga) + ","
               + n(alt) + "," + (exibe ? "B" : "N") + "," + aspas(s) + "\r\n";
    }
    QByteArray caixa(int v, int h, int larg, int alt, int ev, int eh, int) override
    {
        // The command takes the opposite corner instead of a size: a box at 10 with width 100 ends
        // at 110.
        return "X" + n(h) + "," + n(v) + "," + n(std::max({ev, eh, 1})) + "," + n(h + larg) + "," + n(v + alt) + "\r\n";
    }
    QByteArray fim(int copias, int) override { return "P" + n(copias) + "\r\n"; }

private:
    bool m_pplb;
};

// PPLA: label formatting between STX L and E, metric mode (tenths of a millimetre), records of fixed fields.
class EscritorPPLA : public TDAZuETQ::Escritor {
public:
    using Escritor::Escritor;
    QByteArray inicio() override
    {
        QByteArray b;
        if (etq.LimparMemoria)
            b += "\x02Q\r\n";
        // Commands that start with STX belong outside the label, so clearing memory and choosing
        // metric mode come before STX L; from there on the lines are label records, heat and speed
        // among them.
        b += "\x02m\r\n\x02L\r\nD11\r\n";
        if (etq.Temperatura > 0)
            b += "H" + z(std::min(etq.Temperatura, 20), 2) + "\r\n";
        if (etq.Velocidade >= 0)
            b += "P" + QByteArray(1, char('A' + std::min(etq.Velocidade, 25))) + "\r\n";
        return b;
    }
    // A multiplier takes one character: 1 to 9 as digits, then letters, so 12 is C and 24 is O.
    // The clamp keeps the index in the table and turns zero into 1.
    static QByteArray mult(int m) { return QByteArray(1, "0123456789ABCDEFGHIJKLMNO"[std::clamp(m, 1, 24)]); }
    QByteArray texto(int rot, const QString &fonte, int mh, int mv, int v, int h, const QString &s, int sub, bool reverso) override
    {
        const QByteArray f = fonte.isEmpty() ? QByteArray("2") : t1252(fonte.left(1));
        // Fields are found by position, so their widths must not change: rotation, font, two
        // multipliers, sub-font, vertical, horizontal, then the text up to the line end. Font 2
        // unrotated at 5 mm down and 10 mm across, single size, starts 121100000500100. The A5 and
        // A1 lines surround a reversed text so that the records after it print normally.
        return QByteArray(reverso ? "A5\r\n" : "") + n(rot + 1) + f + mult(mh) + mult(mv) + z(sub, 3) + z(v, 4) + z(h, 4)
               + t1252(s) + "\r\n" + (reverso ? "A1\r\n" : "");
    }
    QByteArray barras(int rot, TDAZuETQBarra tipo, int larga, int fina, int v, int h, const QString &s, int alt,
                      bool exibe) override
    {
        static const char codigos[] = {'F', 'G', 'J', 'D', 'E', 'A', 'O', 'B', 'I', 'K', 'L'};
        const char c = codigos[int(tipo)];
        // Adding 32 turns the code into lower case, which prints the bars without the readable
        // digits. Here the wide bar comes before the narrow one.
        return n(rot + 1) + QByteArray(1, exibe ? c : char(c + 32)) + mult(larga) + mult(fina) + z(alt, 3) + z(v, 4)
               + z(h, 4) + t1252(s) + "\r\n";
    }
    QByteArray caixa(int v, int h, int larg, int alt, int ev, int eh, int) override
    {
        // The sizes have three digits, so a side goes up to 999 tenths of a millimetre, while
        // positions have four.
        return "1X11000" + z(v, 4) + z(h, 4) + "B" + z(larg, 3) + z(alt, 3) + z(eh, 3) + z(ev, 3) + "\r\n";
    }
    QByteArray fim(int copias, int avanco) override
    {
        QByteArray b = "Q" + z(copias, 4) + "\r\nE\r\n";
        // The feed is an STX command and so must follow E, which closes the label. Its literal is
        // split because f is a hex digit and would be read as part of the escape.
        if (avanco > 0)
            b += "\x02" "f" + z(avanco, 3) + "\r\n";
        return b;
    }
};

// EscLabel: line commands with quoted texts, coordinates in dots, with colours.
class EscritorEscLabel : public TDAZuETQ::Escritor {
public:
    using Escritor::Escritor;
    QByteArray inicio() override
    {
        QByteArray b = "CLS\r\n";
        // The stored files are removed before CLS, so this line is put in front of the text built
        // so far.
        if (etq.LimparMemoria)
            b = "KILL \"*\"\r\n" + b;
        if (etq.Temperatura > 0)
            b += "DENSITY " + n(std::min(etq.Temperatura, 15)) + "\r\n";
        if (etq.Velocidade >= 0)
            b += "SPEED " + n(etq.Velocidade) + "\r\n";
        if (etq.BackFeed != TDAZuETQBackFeed::bfNone)
            b += QByteArray("SET BACK ") + (etq.BackFeed == TDAZuETQBackFeed::bfOn ? "ON" : "OFF") + "\r\n";
        return b;
    }
    QByteArray texto(int rot, const QString &fonte, int mh, int mv, int v, int h, const QString &s, int, bool reverso) override
    {
        const QByteArray f = fonte.isEmpty() ? QByteArray("1") : t1252(fonte.left(1));
        // Rotation is sent in degrees: orientation 3 becomes 270.
        return "TEXT " + n(h) + "," + n(v) + ",\"" + f + "\"," + n(rot * 90) + "," + n(mh) + "," + n(mv) + ","
               + aspas(s) + (reverso ? ",REVERSE" : "") + "\r\n";
    }
    QByteArray barras(int rot, TDAZuETQBarra tipo, int larga, int fina, int v, int h, const QString &s, int alt,
                      bool exibe) override
    {
        static const char *codigos[] = {"EAN13", "EAN8", "25S", "25", "128", "39", "93", "UPCA", "CODA", "MSI", "11"};
        // The rotation follows the readable-text flag, and the narrow bar goes before the wide
        // one.
        return "BARCODE " + n(h) + "," + n(v) + ",\"" + codigos[int(tipo)] + "\"," + n(alt) + "," + (exibe ? "1" : "0")
               + "," + n(rot * 90) + "," + n(fina) + "," + n(larga) + "," + aspas(s) + "\r\n";
    }
    QByteArray caixa(int v, int h, int larg, int alt, int ev, int eh, int canto) override
    {
        return "BOX " + n(h) + "," + n(v) + "," + n(h + larg) + "," + n(v + alt) + "," + n(std::max({ev, eh, 1})) + ","
               + n(canto) + "\r\n";
    }
    // The mask drops the top byte and the padding keeps six digits: 0xFF0A0B0C gives 0A0B0C.
    static QByteArray hex(quint32 c) { return QByteArray::number(c & 0xFFFFFF, 16).toUpper().rightJustified(6, '0'); }
    QByteArray cor(quint32 frente, int of, quint32 fundo, int ofu) override
    {
        return "COLOR " + hex(frente) + "," + n(of) + "," + hex(fundo) + "," + n(ofu) + "\r\n";
    }
    QByteArray corPadrao() override { return "COLOR DEFAULT\r\n"; }
    QByteArray fim(int copias, int) override { return "PRINT 1," + n(copias) + "\r\n"; }
};

} // namespace

TDAZuETQ::TDAZuETQ() = default;
TDAZuETQ::~TDAZuETQ() = default;

int TDAZuETQ::pontos(int valor) const
{
    // Values already in dots pass unchanged whatever the model. Otherwise they are millimetres: 10
    // becomes 100 for PPLA, and 80 dots at 203 dpi in the other languages.
    if (Unidade == TDAZuETQUnidade::etqPontos)
        return valor;
    // PPLA works in tenths of a millimetre (metric mode).
    if (Modelo == TDAZuETQModelo::etqPpla)
        return valor * 10;
    return MilimetrosParaPontos(valor, DPI);
}

void TDAZuETQ::exigeModelo() const
{
    if (!m_escritor)
        throw EETQException(QStringLiteral("Impressora de etiquetas não está ativa."));
}

void TDAZuETQ::Ativar()
{
    // Starting again closes the former device and drops labels that were not sent.
    Desativar();
    switch (Modelo) {
    case TDAZuETQModelo::etqZPLII: m_escritor = std::make_unique<EscritorZPL>(*this); break;
    case TDAZuETQModelo::etqEpl2: m_escritor = std::make_unique<EscritorEPL>(*this, false); break;
    case TDAZuETQModelo::etqPplb: m_escritor = std::make_unique<EscritorEPL>(*this, true); break;
    case TDAZuETQModelo::etqPpla: m_escritor = std::make_unique<EscritorPPLA>(*this); break;
    case TDAZuETQModelo::etqEscLabel: m_escritor = std::make_unique<EscritorEscLabel>(*this); break;
    default: throw EETQException(QStringLiteral("Modelo de impressora de etiquetas não definido."));
    }
    if (Porta.trimmed().isEmpty()) {
        // Ativo looks at the writer alone, so a failed activation has to remove it; otherwise the
        // object would pass for active without a port.
        m_escritor.reset();
        throw EETQException(QStringLiteral("Porta da impressora de etiquetas não definida."));
    }
    try {
        m_dispositivo = CriarDispositivo(Porta.trimmed(), QString(), 5000);
        m_dispositivo->Abrir();
    } catch (const EDAZuException &e) {
        m_escritor.reset();
        m_dispositivo.reset();
        throw EETQException(e.message());
    }
    m_buffer.clear();
    m_emEtiqueta = false;
}

// Labels still in the buffer are discarded, not printed, so Imprimir has to come first. Calling it
// when inactive does no harm.
void TDAZuETQ::Desativar()
{
    if (m_dispositivo && m_dispositivo->Aberto())
        m_dispositivo->Fechar();
    m_dispositivo.reset();
    m_escritor.reset();
    m_buffer.clear();
    m_emEtiqueta = false;
}

bool TDAZuETQ::Ativo() const
{
    return m_escritor != nullptr;
}

void TDAZuETQ::IniciarEtiqueta()
{
    exigeModelo();
    // A label left open is closed with the default copies and feed, so several labels can gather
    // in the buffer and go out together.
    if (m_emEtiqueta)
        FinalizarEtiqueta();
    m_buffer += m_escritor->inicio();
    m_emEtiqueta = true;
}

void TDAZuETQ::garanteEtiqueta()
{
    exigeModelo();
    if (!m_emEtiqueta)
        IniciarEtiqueta();
}

void TDAZuETQ::FinalizarEtiqueta(int copias, int avanco)
{
    exigeModelo();
    // Without an open label there is nothing to close, so a second call adds no stray print
    // command.
    if (!m_emEtiqueta)
        return;
    // At least one copy is requested, and the feed reaches the writer for PPLA alone.
    m_buffer += m_escritor->fim(std::max(1, copias), Modelo == TDAZuETQModelo::etqPpla ? std::max(0, avanco) : 0);
    m_emEtiqueta = false;
}

void TDAZuETQ::Imprimir(int copias, int avanco)
{
    exigeModelo();
    // The copies and feed apply to the label still open; labels closed earlier keep the numbers
    // they were closed with.
    FinalizarEtiqueta(copias, avanco);
    if (m_buffer.isEmpty())
        return;
    // The buffer is logged and cleared after both calls return. If one throws, the labels stay
    // there and the next Imprimir sends them again.
    m_dispositivo->Enviar(m_buffer);
    m_dispositivo->Concluir();
    registra(m_buffer);
    m_buffer.clear();
}

void TDAZuETQ::ImprimirTexto(TDAZuETQOrientacao orientacao, const QString &fonte, int multiplicadorH, int multiplicadorV,
                             int vertical, int horizontal, const QString &texto, int subFonte, bool imprimirReverso)
{
    // This must come first: it throws when there is no writer, and it puts the label's opening
    // commands ahead of the text.
    garanteEtiqueta();
    m_buffer += m_escritor->texto(int(orientacao), fonte, multiplicadorH, multiplicadorV, pontos(vertical),
                                  pontos(horizontal), texto, subFonte, imprimirReverso);
}

void TDAZuETQ::ImprimirBarras(TDAZuETQOrientacao orientacao, TDAZuETQBarra tipo, int barraLarga, int barraFina,
                              int vertical, int horizontal, const QString &texto, int alturaCodBarras, bool exibeCodigo)
{
    garanteEtiqueta();
    // Positions and height are converted, but the bar widths go to the writer as given, in the
    // units of its language.
    m_buffer += m_escritor->barras(int(orientacao), tipo, barraLarga, barraFina, pontos(vertical), pontos(horizontal),
                                   texto, pontos(alturaCodBarras), exibeCodigo);
}

void TDAZuETQ::ImprimirCaixa(int vertical, int horizontal, int largura, int altura, int espessuraVertical,
                             int espessuraHorizontal, int canto)
{
    garanteEtiqueta();
    // Thicknesses are lengths and are converted like the sides; the corner value is passed as it
    // is.
    m_buffer += m_escritor->caixa(pontos(vertical), pontos(horizontal), pontos(largura), pontos(altura),
                                  pontos(espessuraVertical), pontos(espessuraHorizontal), canto);
}

void TDAZuETQ::DefinirCor(quint32 corFrente, int opacidadeFrente, quint32 corFundo, int opacidadeFundo)
{
    // The label is opened even when the writer has no colour command, so the buffer may then hold
    // just a label's opening.
    garanteEtiqueta();
    m_buffer += m_escritor->cor(corFrente, opacidadeFrente, corFundo, opacidadeFundo);
}

void TDAZuETQ::DefinirCorPadrao()
{
    garanteEtiqueta();
    m_buffer += m_escritor->corPadrao();
}

void TDAZuETQ::registra(const QByteArray &dados)
{
    if (ArqLOG.isEmpty())
        return;
    QFile f(ArqLOG);
    if (!f.open(QIODevice::Append))
        return;
    QByteArray visivel;
    // Control bytes become # and their decimal value, so STX shows as #2; line breaks are kept so
    // that the commands stay on separate lines in the log.
    for (char c : dados)
        visivel += (uchar(c) < 32 && c != '\r' && c != '\n') ? "#" + QByteArray::number(uchar(c)) : QByteArray(1, c);
    f.write(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toUtf8() + " - TX: " + visivel
            + "\n");
}

} // namespace platform
