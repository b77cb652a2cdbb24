#pragma once
// The POS-printer driver: a thermal printer with a model, a port, a column count, a code page and a tag mark-up.
//
// Tags (case-sensitive; anything else between "<" and ">" prints as text):
//   state, closed in any order:  <n></n> bold, <e></e> expanded, <a></a> double height, <c></c> condensed,
//                                <s></s> underline, <in></in> inverted, <i></i> italic, </fn> normal font
//   alignment:                   </ae> </ce> </ad> (also <ae> <ce> <ad>)
//   printer:                     </zera> reset (font, alignment, code page, line spacing), </reset> font and alignment,
//                                </lf> line feed, </pular_linhas> the lines between documents, </corte> and
//                                </corte_parcial> partial cut, </corte_total> full cut, </abre_gaveta> drawer 1
//   rules:                       </linha_simples> "-" and </linha_dupla> "=" across the current font's columns
//   pictures:                    </logo> the logo stored in the printer, <bmp>file</bmp> a picture file
//   bar codes:                   <ean8> <ean13> <std> <inter> <code11> <code39> <code93> <code128> <code128c>
//                                <upca> <codabar> <msi>, each as <tag>data</tag>
//   QR code:                     <qrcode_tipo>1|2</qrcode_tipo> <qrcode_error>0..3</qrcode_error>
//                                <qrcode_largura>1..16</qrcode_largura> <qrcode>data</qrcode>
//   page mode:                   <mp>...</mp>; <mp_direcao> <mp_esquerda> <mp_topo> <mp_altura> <mp_largura>
//                                <mp_espaco> (numbers) then </mp_configurar> set the current region
//
// What is sent is measured in dots against the print area (the page-mode region when one is set): text wider than
// the area breaks at its last blank (a word longer than the line at the edge); bar codes and QR codes get the
// widest module, up to the settings', that fits (a bar code that does not fit at 2 dots prints as its text).
// Text in a code page is announced with ESC t at the start and after every reset; line feeds after a cut that
// nothing printed follows are not sent.
#include "platform/DAZuElo.h"
#include "platform/DAZuEscPos.h"
#include "platform/DAZuPosCodePage.h"
#include "platform/DAZuPosDevice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {

// Text taken from data (names, notes, addresses) made safe for the tag mark-up: every "<" in it prints as typed
// instead of starting a tag. Apply it after the text was fitted to its columns.
QString TextoLiteralPOS(const QString &texto);
// The character TextoLiteralPOS puts before a "<" that must print as typed.
inline constexpr QChar kLiteralPOS = QChar(u'\uE000');

// Virtual where a test double records instead of printing; renderers may hold a TDAZuElo to it.
class TDAZuPosPrinter : public TDAZuAlvoElo {
public:
    TDAZuPosPrinter();
    ~TDAZuPosPrinter() override;
    TDAZuPosPrinter(const TDAZuPosPrinter &) = delete;
    TDAZuPosPrinter &operator=(const TDAZuPosPrinter &) = delete;

    // ---- settings ----
    TDAZuPosPrinterModelo Modelo() const { return m_modelo; }
    void setModelo(TDAZuPosPrinterModelo modelo);
    QString Porta() const { return m_porta; }
    // Refused while the printer is active.
    void setPorta(const QString &porta);
    // Serial parameters (see TDAZuPosParamsSerial); used by serial ports only.
    QString ParamsSerial() const { return m_paramsSerial; }
    void setParamsSerial(const QString &params) { m_paramsSerial = params; }
    QString ArqLog() const { return m_arqLog; }
    void setArqLog(const QString &arquivo) { m_arqLog = arquivo; }
    int LinhasBuffer() const { return m_linhasBuffer; }
    void setLinhasBuffer(int linhas) { m_linhasBuffer = qMax(0, linhas); }
    int LinhasEntreCupons() const { return m_linhasEntreCupons; }
    void setLinhasEntreCupons(int linhas) { m_linhasEntreCupons = qMax(0, linhas); }
    int EspacoEntreLinhas() const { return m_espacoEntreLinhas; }
    void setEspacoEntreLinhas(int espaco) { m_espacoEntreLinhas = qBound(0, espaco, 255); }
    virtual int ColunasFonteNormal() const { return m_colunas; }
    void setColunasFonteNormal(int colunas) { m_colunas = qMax(0, colunas); }
    bool ControlePorta() const { return m_controlePorta; }
    void setControlePorta(bool on) { m_controlePorta = on; }
    bool TraduzirTags() const { return m_traduzirTags; }
    void setTraduzirTags(bool on) { m_traduzirTags = on; }
    bool IgnorarTags() const { return m_ignorarTags; }
    void setIgnorarTags(bool on) { m_ignorarTags = on; }
    TDAZuPosPaginaCodigo PaginaDeCodigo() const { return m_pagina; }
    void setPaginaDeCodigo(TDAZuPosPaginaCodigo pagina) { m_pagina = pagina; }
    bool CortaPapel() const { return m_cortaPapel; }
    void setCortaPapel(bool on) { m_cortaPapel = on; }
    int TimeOut() const { return m_timeOut; }
    void setTimeOut(int ms) { m_timeOut = qMax(100, ms); }

    TDAZuConfigBarras ConfigBarras;
    TDAZuConfigQRCode ConfigQRCode;
    TDAZuConfigLogo ConfigLogo;
    TDAZuConfigGaveta ConfigGaveta;

    // Log lines of the driver (also appended to ArqLog when set).
    std::function<void(const QString &)> OnGravarLog;

    // ---- columns ----
    virtual int ColunasFonteCondensada() const { return m_colunas * 4 / 3; }
    virtual int ColunasFonteExpandida() const { return m_colunas / 2; }
    // Columns of the current font (the font the last printed text left selected).
    virtual int Colunas() const;

    // Tags of the model that are dropped from the text instead of being printed.
    virtual QStringList TagsNaoSuportadas() const;
    // Every tag with a short description (the set-up screen's help).
    static QStringList TagsValidas();

    // ---- port ----
    virtual void Ativar();
    void Desativar();
    virtual bool Ativo() const { return m_ativo; }

    // ---- printing ----
    // Lines waiting to be printed; Imprimir joins them with the printer's line feed.
    QStringList Buffer;

    // Prints the buffer followed by the text (when not empty): tags translated when decodificarTags (and the
    // settings allow), text in the code page when codificarPagina (else Windows-1252), the page selected with the
    // model's command when tags are translated, sent once per copy.
    // Empties the buffer. "Não está Ativo" when inactive and the port is not opened per command.
    virtual void Imprimir(const QString &texto = QString(), bool pularLinha = false, bool decodificarTags = true,
                  bool codificarPagina = true, int copias = 1);
    // The bytes Imprimir would send for one copy of the text (the buffer is not used).
    QByteArray TraduzirTagsTexto(const QString &texto, bool decodificarTags = true, bool codificarPagina = true);
    // Sends raw bytes.
    void ImprimirCmd(const QByteArray &comando);
    // Pulses the cash drawer (1 or 2).
    void AbrirGaveta(int gaveta = 1);

    // Printer state: stApenasEscrita for ports that cannot be read (files, CUPS), stErroLeitura when the printer
    // does not answer.
    TDAZuPosStatusSet LerStatusImpressora();
    // The printer's own description (maker, model, firmware, serial), one item per line.
    QString LerInfoImpressora();

    // ---- measures, in dots ----
    // The print area: the narrowest print head (384, 512 or 576 dots) holding the normal font's columns of 12 dots,
    // the columns themselves beyond that; 0 (no limit) without a column count.
    virtual int LarguraImpressao() const;
    // A page-mode region as printed: cut at the edge of the print area.
    int LarguraRegiao(int esquerda, int largura) const;
    // Characters of the font that fit in the width.
    int ColunasNaLargura(int largura, const TDAZuPosEstadoFonte &fonte) const;
    // A bar code at the module width; 0 when the model does not print it.
    int LarguraCodigoBarras(TDAZuPosTipoBarras tipo, const QString &dados, int modulo) const;
    // The module width a bar code prints with in a width: ConfigBarras' (the printer's 3 when not set) narrowed
    // until the code fits, down to 2; 0 when it does not fit at 2 or the model does not print it.
    int ModuloCodigoBarras(TDAZuPosTipoBarras tipo, const QString &dados, int largura) const;

    // ---- layout helpers for the fiscal prints ----
    // Height in dots of the given number of text lines.
    int CalcularAlturaTexto(int linhas) const;
    // Height in dots of a model-2 QR code, error level M, holding the data; "QRCode muito grande" from 600 characters.
    int CalcularAlturaQRCodeAlfaNumM(const QString &dados) const;
    // The mark-up that sets the current page-mode region (dots), with the driver's line spacing.
    QString ConfigurarRegiaoModoPagina(int esquerda, int topo, int altura, int largura,
                                       int direcao = dirEsquerdaParaDireita) const;
    // Whether the file is a picture this driver can print with <bmp>.
    virtual bool ValidaLogoBmp(const QString &arquivo) const;

private:
    struct Traducao;
    QList<QByteArray> traduzir(const QString &texto, bool decodificarTags, bool codificarPagina);
    void enviar(const QList<QByteArray> &partes, int copias);
    void comPorta(const std::function<void(TDAZuPosDevice &)> &acao);
    void gravarLog(const QString &linha);

    TDAZuPosPrinterModelo m_modelo = ppTexto;
    std::unique_ptr<TDAZuPosPrinterClass> m_comandos;
    std::unique_ptr<TDAZuPosDevice> m_dispositivo;
    QString m_porta;
    QString m_paramsSerial;
    QString m_arqLog;
    int m_linhasBuffer = 0;
    int m_linhasEntreCupons = 0;
    int m_espacoEntreLinhas = 0;
    int m_colunas = 48;
    bool m_controlePorta = false;
    bool m_traduzirTags = true;
    bool m_ignorarTags = false;
    TDAZuPosPaginaCodigo m_pagina = pcPadrao;
    bool m_cortaPapel = true;
    int m_timeOut = 3000;
    bool m_ativo = false;
    TDAZuPosEstadoFonte m_fonte;
};

} // namespace platform
