#pragma once
// The set of NF-e / NFC-e documents an NF-e component works on. Each document (NotaFiscal) is the
// model with its XML texts, its file name and the messages of its last check: it is generated,
// signed (an NFC-e also gets its QR-code block), validated against the published schema, saved,
// and loaded back from files, streams or strings holding one or more documents.
//
// A signed or authorised text is kept with its bytes: GerarXML returns it unchanged, saving
// writes it as it is, and adding the QR-code block after signing leaves the signed bytes intact.
// Loading always reads into a fresh model, so nothing of an earlier document survives.
#include "nfe_model/dznNFe.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;

namespace nfe {

class TDAZuNFe;
class TConfiguracoesNFe;
class TNFeW;
class TNFeR;
class TNotasFiscais;

class NotaFiscal {
public:
    explicit NotaFiscal(TNotasFiscais &Collection);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal &) = delete;
    NotaFiscal &operator=(const NotaFiscal &) = delete;

    TNFe &NFe() { return *FNFe; }
    const TNFe &NFe() const { return *FNFe; }

    // The current XML, UTF-8 declared. Setting it stores a text holding a signature also as the
    // signed text, and empties the signed text otherwise.
    const QString &XMLOriginal() const { return FXMLOriginal; }
    void SetXMLOriginal(const QString &AValue);
    // The signed XML; signs first when the document is not signed yet.
    QString XMLAssinado();
    bool EstaAssinada() const { return !FXMLAssinado.isEmpty(); }
    // XML reads as XMLOriginal; writing it loads the text (LerXML).
    const QString &XML() const { return FXMLOriginal; }
    void SetXML(const QString &AValue) { LerXML(AValue); }

    const QString &Alertas() const { return FAlertas; }
    const QString &ErroValidacao() const { return FErroValidacao; }
    const QString &ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
    const QString &ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }
    const QString &NomeArq() const { return FNomeArq; }
    void SetNomeArq(const QString &AValue) { FNomeArq = AValue; }

    // The 44-digit key (the digits of infNFe.Id) and the protocol's status.
    QString NumID() const;
    int cStat() const;
    QString Msg() const;
    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    bool Denegada() const;

    // Writes the document and makes the result XMLOriginal; a signed or authorised document keeps
    // its text and gets it back unchanged.
    QString GerarXML();
    // Checks the certificate's CNPJ (unless a before-signing handler is set), generates, signs;
    // a model-65 document gets qrCode and urlChave. Saves when the settings ask for it.
    void Assinar();
    // Checks the document against its schema; raises EDAZuNFeException on failure.
    void Validar();
    // Checks the signature of the stored text; on false ErroValidacao tells why. Never raises.
    bool VerificarAssinatura();
    // Whether the key agrees with the model's fields (check digit not compared).
    bool ValidarConcatChave();
    // Loads an NFe or nfeProc text into a fresh model; raises when the reader does.
    bool LerXML(const QString &AXML);
    bool GravarXML(const QString &NomeArquivo = {}, const QString &PathArquivo = {});
    // Empties the stream and writes XMLOriginal in UTF-8.
    bool GravarStream(QIODevice &AStream);

    bool Imprimir();
    bool ImprimirPDF();
    bool ImprimirPDF(QByteArray &AStream);
    void EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem = {},
                     bool EnviaPDF = true, const QStringList &sCC = {}, const QStringList &Anexos = {},
                     const QStringList &sReplyTo = {});

    QString CalcularNomeArquivo() const;
    QString CalcularPathArquivo() const;
    QString CalcularNomeArquivoCompleto(const QString &NomeArquivo = {}, const QString &PathArquivo = {}) const;

private:
    TDAZuNFe &componente() const;
    TConfiguracoesNFe &configuracoes() const;
    void predefinir();
    void novoModelo();
    QString gerar();
    void verificarDANFE() const;
    QString textoParaVerificar(QString &erro) const;

    TNotasFiscais &FColecao;
    std::unique_ptr<TNFe> FNFe;
    std::unique_ptr<TNFeW> FNFeW;
    std::unique_ptr<TNFeR> FNFeR;
    QString FXMLAssinado;
    QString FXMLOriginal;
    QString FAlertas;
    QString FErroValidacao;
    QString FErroValidacaoCompleto;
    QString FErroRegrasdeNegocios;
    QString FNomeArq;
};

class TNotasFiscais {
public:
    // The set of the component given (not owned).
    explicit TNotasFiscais(TDAZuNFe &AOwner);
    ~TNotasFiscais();
    TNotasFiscais(const TNotasFiscais &) = delete;
    TNotasFiscais &operator=(const TNotasFiscais &) = delete;

    TDAZuNFe &DAZuNFe() const { return *FDAZuNFe; }
    TConfiguracoesNFe &Configuracoes() const;

    NotaFiscal &Add();
    NotaFiscal &Insert(int Index);
    // Raises EListError out of range.
    NotaFiscal &Items(int Index) const;
    NotaFiscal &operator[](int Index) const { return Items(Index); }
    int Count() const { return int(FItens.size()); }
    void Clear() { FItens.clear(); }

    // Each document in order; the first exception stops the loop.
    void GerarNFe();
    void Assinar();
    void Validar();
    bool VerificarAssinatura(QString &Erros);

    void Imprimir();
    void ImprimirCancelado();
    void ImprimirResumido();
    void ImprimirPDF();
    void ImprimirPDF(QByteArray &AStream);
    void ImprimirResumidoPDF();

    // Adds every NFe / nfeProc document of the text; true when the set then holds any document.
    bool LoadFromString(const QString &AXMLString, bool AGerarNFe = false);
    bool LoadFromFile(const QString &CaminhoArquivo, bool AGerarNFe = false);
    bool LoadFromStream(QIODevice &AStream, bool AGerarNFe = false);
    // Saves each document under its own name (empty argument) or the name given.
    bool GravarXML(const QString &APathNomeArquivo = {});

private:
    void verificarDANFE() const;

    TDAZuNFe *FDAZuNFe;
    std::vector<std::unique_ptr<NotaFiscal>> FItens;
};

} // namespace nfe
