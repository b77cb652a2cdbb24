#pragma once
// Command sets of the POS-printer models: the bytes each tag of the mark-up becomes.
#include "platform/DAZuPosCodePage.h"
#include "platform/DAZuPosDevice.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// Stored ordinals: the printer layout files keep these numbers.
enum TDAZuPosPrinterModelo {
    ppTexto = 0,
    ppEscPosEpson = 1,
    ppEscBematech = 2,
    ppEscDaruma = 3,
    ppEscVox = 4,
    ppEscDiebold = 5,
    ppEscEpsonP2 = 6,
    ppCustomPos = 7,
    ppEscPosStar = 8,
    ppEscZJiang = 9,
    ppEscGPrinter = 10,
    ppEscDatecs = 11,
    ppEscSunmi = 12,
    ppExterno = 13,
};

// "ppTexto" .. "ppExterno", in ordinal order.
QStringList NomesModelos();
// Out-of-range ordinals give ppTexto.
TDAZuPosPrinterModelo ModeloDeOrdinal(int ordinal);

enum class TDAZuPosAlinhamento { Esquerda, Centro, Direita };

// Page-mode print direction (ESC T order).
enum TDAZuPosDirecaoModoPagina { dirEsquerdaParaDireita = 0, dirBaixoParaTopo = 1, dirDireitaParaEsquerda = 2, dirTopoParaBaixo = 3 };

struct TDAZuPosEstadoFonte {
    bool negrito = false;
    bool expandido = false;   // double width
    bool alto = false;        // double height
    bool condensado = false;  // font B
    bool sublinhado = false;
    bool invertido = false;
    bool italico = false;
};

struct TDAZuConfigBarras {
    int LarguraLinha = 0;     // module width (2 to 6); 0 the printer's own, 3
    int Altura = 0;           // dots; 0 keeps the printer's own
    bool MostrarCodigo = false;
    // The module width sent with GS w.
    int Modulo() const { return LarguraLinha > 0 ? qBound(2, LarguraLinha, 6) : 3; }
};

struct TDAZuConfigQRCode {
    int Tipo = 2;             // model 1 or 2
    int LarguraModulo = 4;    // 1 to 16
    int ErrorLevel = 0;       // 0 L, 1 M, 2 Q, 3 H
    int Modulo() const { return (LarguraModulo >= 1 && LarguraModulo <= 16) ? LarguraModulo : 4; }
};

struct TDAZuConfigLogo {
    int KeyCode1 = 32;
    int KeyCode2 = 32;
    int FatorX = 1;
    int FatorY = 1;
    bool IgnorarLogo = false;
};

struct TDAZuConfigGaveta {
    int TempoON = 50;         // pulse, in units of 2 ms
    int TempoOFF = 200;
};

struct TDAZuPosRegiaoModoPagina {
    int Direcao = dirEsquerdaParaDireita;
    int Esquerda = 0;
    int Topo = 0;
    int Altura = 0;
    int Largura = 0;
    int EspacoEntreLinhas = 0;
};

enum class TDAZuPosTipoBarras { EAN8, EAN13, Std25, Inter25, Code11, Code39, Code93, Code128, Code128C, UPCA, Codabar, MSI };

// Printer status flags, in their stored order.
enum TDAZuPosStatus {
    stErro = 0,
    stApenasEscrita,
    stPoucoPapel,
    stSemPapel,
    stGavetaAberta,
    stImprimindo,
    stOffLine,
    stTampaAberta,
    stErroLeitura,
    stSlip,
    stMICR,
    stAguardandoSlip,
    stTOF,
    stBOF,
};
using TDAZuPosStatusSet = QList<TDAZuPosStatus>;  // ascending, no repeats
// "stErro" .. "stBOF", in ordinal order.
QStringList NomesStatus();

// The bytes of one printer model. An empty result means the model has no such command.
class TDAZuPosPrinterClass {
public:
    virtual ~TDAZuPosPrinterClass() = default;

    // Tags the model cannot print (they are dropped from the text), e.g. "<mp>", "<code128c>".
    virtual QStringList TagsNaoSuportadas() const = 0;

    virtual QByteArray Zera() const = 0;
    virtual QByteArray PaginaCodigo(TDAZuPosPaginaCodigo pagina) const = 0;
    virtual QByteArray EspacoEntreLinhas(int espaco) const = 0;
    virtual QByteArray Fonte(const TDAZuPosEstadoFonte &estado) const = 0;
    virtual QByteArray Inverso(bool ligado) const = 0;
    virtual QByteArray Alinhamento(TDAZuPosAlinhamento a) const = 0;
    virtual QByteArray LineFeed() const { return QByteArray("\n"); }
    virtual QByteArray PularLinhas(int linhas) const = 0;
    virtual QByteArray Corte(bool parcial) const = 0;
    virtual QByteArray Gaveta(int numero, const TDAZuConfigGaveta &cfg) const = 0;
    virtual QByteArray QRCode(const QByteArray &dados, const TDAZuConfigQRCode &cfg) const = 0;
    virtual QByteArray CodigoBarras(TDAZuPosTipoBarras tipo, const QByteArray &dados, const TDAZuConfigBarras &cfg) const = 0;
    virtual QByteArray Logo(const TDAZuConfigLogo &cfg) const = 0;
    virtual QByteArray Imagem(const QImage &monocromatica) const = 0;
    virtual QByteArray ModoPaginaInicio() const = 0;
    virtual QByteArray ModoPaginaRegiao(const TDAZuPosRegiaoModoPagina &r) const = 0;
    virtual QByteArray ModoPaginaFim() const = 0;

    // Measures, in dots, of what the commands above print.
    // One character in the font (font A 12 dots, font B 9, twice as wide when expanded).
    virtual int LarguraCaractere(const TDAZuPosEstadoFonte &estado) const = 0;
    // A bar code at the module width; 0 when the model does not print it.
    virtual int LarguraCodigoBarras(TDAZuPosTipoBarras tipo, const QByteArray &dados, int modulo) const = 0;
    // A QR code at the settings' module width; 0 when the model does not print it.
    virtual int LarguraQRCode(const QByteArray &dados, const TDAZuConfigQRCode &cfg) const = 0;

    // Asks the printer for its state through a port that can be read.
    virtual TDAZuPosStatusSet LerStatus(TDAZuPosDevice &porta, int timeOutMs) const = 0;
    // Maker, model, firmware and serial number as text lines; empty when the printer does not say.
    virtual QString LerInformacoes(TDAZuPosDevice &porta, int timeOutMs) const = 0;
};

// The published ESC/POS command set (ESC @, ESC t, ESC !, GS B, ESC a, ESC d, GS V, ESC p, GS ( k, GS w, GS k, GS ( L,
// GS v 0, ESC L / ESC W / ESC T / FF). Text without a code page of its own is Windows-1252 (ESC t 16).
class TDAZuEscPos : public TDAZuPosPrinterClass {
public:
    QStringList TagsNaoSuportadas() const override;
    QByteArray Zera() const override;
    QByteArray PaginaCodigo(TDAZuPosPaginaCodigo pagina) const override;
    QByteArray EspacoEntreLinhas(int espaco) const override;
    QByteArray Fonte(const TDAZuPosEstadoFonte &estado) const override;
    QByteArray Inverso(bool ligado) const override;
    QByteArray Alinhamento(TDAZuPosAlinhamento a) const override;
    QByteArray PularLinhas(int linhas) const override;
    QByteArray Corte(bool parcial) const override;
    QByteArray Gaveta(int numero, const TDAZuConfigGaveta &cfg) const override;
    QByteArray QRCode(const QByteArray &dados, const TDAZuConfigQRCode &cfg) const override;
    QByteArray CodigoBarras(TDAZuPosTipoBarras tipo, const QByteArray &dados, const TDAZuConfigBarras &cfg) const override;
    QByteArray Logo(const TDAZuConfigLogo &cfg) const override;
    QByteArray Imagem(const QImage &monocromatica) const override;
    QByteArray ModoPaginaInicio() const override;
    QByteArray ModoPaginaRegiao(const TDAZuPosRegiaoModoPagina &r) const override;
    QByteArray ModoPaginaFim() const override;
    int LarguraCaractere(const TDAZuPosEstadoFonte &estado) const override;
    int LarguraCodigoBarras(TDAZuPosTipoBarras tipo, const QByteArray &dados, int modulo) const override;
    int LarguraQRCode(const QByteArray &dados, const TDAZuConfigQRCode &cfg) const override;
    TDAZuPosStatusSet LerStatus(TDAZuPosDevice &porta, int timeOutMs) const override;
    QString LerInformacoes(TDAZuPosDevice &porta, int timeOutMs) const override;
};

// A plain text printer: no commands; rules and line feeds are still printed.
class TDAZuPosTexto : public TDAZuPosPrinterClass {
public:
    QStringList TagsNaoSuportadas() const override;
    QByteArray Zera() const override { return {}; }
    QByteArray PaginaCodigo(TDAZuPosPaginaCodigo) const override { return {}; }
    QByteArray EspacoEntreLinhas(int) const override { return {}; }
    QByteArray Fonte(const TDAZuPosEstadoFonte &) const override { return {}; }
    QByteArray Inverso(bool) const override { return {}; }
    QByteArray Alinhamento(TDAZuPosAlinhamento) const override { return {}; }
    QByteArray PularLinhas(int linhas) const override;
    QByteArray Corte(bool) const override { return {}; }
    QByteArray Gaveta(int, const TDAZuConfigGaveta &) const override { return {}; }
    QByteArray QRCode(const QByteArray &, const TDAZuConfigQRCode &) const override { return {}; }
    QByteArray CodigoBarras(TDAZuPosTipoBarras, const QByteArray &, const TDAZuConfigBarras &) const override { return {}; }
    QByteArray Logo(const TDAZuConfigLogo &) const override { return {}; }
    QByteArray Imagem(const QImage &) const override { return {}; }
    QByteArray ModoPaginaInicio() const override { return {}; }
    QByteArray ModoPaginaRegiao(const TDAZuPosRegiaoModoPagina &) const override { return {}; }
    QByteArray ModoPaginaFim() const override { return {}; }
    // Every character takes one column of the normal font.
    int LarguraCaractere(const TDAZuPosEstadoFonte &) const override { return 12; }
    int LarguraCodigoBarras(TDAZuPosTipoBarras, const QByteArray &, int) const override { return 0; }
    int LarguraQRCode(const QByteArray &, const TDAZuConfigQRCode &) const override { return 0; }
    TDAZuPosStatusSet LerStatus(TDAZuPosDevice &, int) const override { return {stApenasEscrita}; }
    QString LerInformacoes(TDAZuPosDevice &, int) const override { return {}; }
};

// The command set of a model. Every ESC/POS model uses the generic set; ppTexto the plain text one.
std::unique_ptr<TDAZuPosPrinterClass> CriarComandosModelo(TDAZuPosPrinterModelo modelo);

} // namespace platform
