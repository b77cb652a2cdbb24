#pragma once
// TDAZuETQ: the label printer. The calls of a label (texts, bar codes, boxes, colours) become the commands of
// one printer language (PPLA, PPLB, ZPL II, EPL2 or EscLabel), collected and sent to the port through the
// POS-printer port layer (a file or device node, "TCP:host[:port]", a serial device, a CUPS raw queue).
#include "platform/Excecao.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {

class TDAZuPosDevice;

class EETQException : public EDAZuException {
public:
    using EDAZuException::EDAZuException;
};

enum class TDAZuETQModelo { etqNenhum, etqPpla, etqPplb, etqZPLII, etqEpl2, etqEscLabel };
enum class TDAZuETQDPI { dpi203, dpi300, dpi600 };
enum class TDAZuETQBackFeed { bfNone, bfOn, bfOff };
enum class TDAZuETQUnidade { etqMilimetros, etqPontos };
enum class TDAZuETQOrientacao { orNormal, or270, or180, or90 };
enum class TDAZuETQBarra {
    barEAN13, barEAN8, barSTANDARD, barINTERLEAVED, barCODE128, barCODE39, barCODE93, barUPCA, barCODABAR, barMSI,
    barCODE11
};

// The dots of a length at a resolution (millimetres rounded half up to whole dots).
int MilimetrosParaPontos(int milimetros, TDAZuETQDPI dpi);

class TDAZuETQ {
public:
    TDAZuETQ();
    ~TDAZuETQ();

    TDAZuETQModelo Modelo = TDAZuETQModelo::etqNenhum;
    TDAZuETQDPI DPI = TDAZuETQDPI::dpi203;
    TDAZuETQBackFeed BackFeed = TDAZuETQBackFeed::bfNone;
    TDAZuETQUnidade Unidade = TDAZuETQUnidade::etqMilimetros;
    QString Porta;
    bool LimparMemoria = true;
    int Temperatura = 10; // 0: the printer's own
    int Velocidade = -1;  // -1: the printer's own
    QString ArqLOG;       // empty: no log

    // Opens the port; refuses etqNenhum and an empty or unusable port.
    void Ativar();
    void Desativar();
    bool Ativo() const;

    void IniciarEtiqueta();
    // Closes the label under way with its copies and its advance (PPLA only).
    void FinalizarEtiqueta(int copias = 1, int avanco = 0);
    // Closes the label under way (if any) and sends every label composed since the last print.
    void Imprimir(int copias = 1, int avanco = 0);

    // Fonte: a letter or a number of the printer's fonts. Coordinates in the chosen unit.
    void ImprimirTexto(TDAZuETQOrientacao orientacao, const QString &fonte, int multiplicadorH, int multiplicadorV,
                       int vertical, int horizontal, const QString &texto, int subFonte = 0, bool imprimirReverso = false);
    void ImprimirBarras(TDAZuETQOrientacao orientacao, TDAZuETQBarra tipo, int barraLarga, int barraFina, int vertical,
                        int horizontal, const QString &texto, int alturaCodBarras, bool exibeCodigo);
    void ImprimirCaixa(int vertical, int horizontal, int largura, int altura, int espessuraVertical,
                       int espessuraHorizontal, int canto = 0);
    // Colours as 0xBBGGRR, opacity 0 to 255; printers without colour ignore them.
    void DefinirCor(quint32 corFrente, int opacidadeFrente, quint32 corFundo, int opacidadeFundo);
    void DefinirCorPadrao();

    // The commands not yet sent.
    const QByteArray &Buffer() const { return m_buffer; }

    class Escritor;

private:
    int pontos(int valor) const;
    void exigeModelo() const;
    void garanteEtiqueta();
    void registra(const QByteArray &dados);

    std::unique_ptr<Escritor> m_escritor;
    std::unique_ptr<TDAZuPosDevice> m_dispositivo;
    QByteArray m_buffer;
    bool m_emEtiqueta = false;
};

} // namespace platform
