#pragma once
// Settings tree of the NF-e component: the base tree with NF-e general settings (model, layout
// version, CSC and QR-code version, writer rules) and NF-e folders (documents, voidings, events).
#include "dfe_base/DAZuDFeConfiguracoes.h"
#include "nfe_model/dznConversaoNFe.h"

#include <QDateTime>
#include <QString>

namespace nfe {

class TConfiguracoesNFe;

class TGeralConfNFe : public dfe::TGeralConf {
public:
    explicit TGeralConfNFe(dfe::TConfiguracoes &owner) : dfe::TGeralConf(owner) {}

    void Assign(const dfe::TGeralConf &src) override;
    void GravarIni(dfe::TMemIniFile &ini) const override;
    void LerIni(const dfe::TMemIniFile &ini) override;

    TdznModeloDF ModeloDF() const { return FModeloDF; }
    void SetModeloDF(TdznModeloDF value);
    int ModeloDFCodigo() const { return FModeloDFCodigo; }
    TdznVersaoDF VersaoDF() const { return FVersaoDF; }
    void SetVersaoDF(TdznVersaoDF value) { FVersaoDF = value; }
    // Six digits, zero-padded; a text that is no number becomes "000000".
    const QString &IdCSC() const { return FIdCSC; }
    void SetIdCSC(const QString &value);
    // The taxpayer's security code; kept trimmed. Never written in clear to a settings file.
    const QString &CSC() const { return FCSC; }
    void SetCSC(const QString &value);

    bool AtualizarXMLCancelado = false;
    TdznVersaoQrCode VersaoQRCode = TdznVersaoQrCode::veqr200;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;

private:
    TdznModeloDF FModeloDF = TdznModeloDF::moNFe;
    int FModeloDFCodigo = 55;
    TdznVersaoDF FVersaoDF = TdznVersaoDF::ve400;
    QString FIdCSC;
    QString FCSC;
};

class TArquivosConfNFe : public dfe::TArquivosConf {
public:
    explicit TArquivosConfNFe(dfe::TConfiguracoes &owner) : dfe::TArquivosConf(owner) {}

    void Assign(const dfe::TArquivosConf &src) override;
    void GravarIni(dfe::TMemIniFile &ini) const override;
    void LerIni(const dfe::TMemIniFile &ini) override;

    // Folder of documents: Modelo 0 is the component's model, 55 NF-e, 65 NFC-e.
    QString GetPathNFe(const QDateTime &Data = {}, const QString &CNPJ = {}, const QString &IE = {}, int Modelo = 0);
    QString GetPathInu(const QString &CNPJ = {}, const QString &IE = {});
    // Folder of events; with AdicionarLiteral, a sub-folder named by the event type. Created.
    QString GetPathEvento(dfe::TdznTpEvento tipoEvento, const QString &CNPJ = {}, const QString &IE = {},
                          const QDateTime &Data = {});

    bool EmissaoPathNFe = false;
    bool SalvarEvento = false;
    bool SalvarApenasNFeProcessadas = false;
    bool NormatizarMunicipios = false;
    QString PathNFe;
    QString PathInu;
    QString PathEvento;
    QString PathArquivoMunicipios;
};

class TConfiguracoesNFe : public dfe::TConfiguracoes {
public:
    // Builds its groups at once; the section of settings files is "NFe" and the built-in address
    // table is "DAZuNFeServicos".
    explicit TConfiguracoesNFe(dfe::TDAZuDFe *owner = nullptr);

    TGeralConfNFe &Geral() const { return static_cast<TGeralConfNFe &>(dfe::TConfiguracoes::Geral()); }
    TArquivosConfNFe &Arquivos() const { return static_cast<TArquivosConfNFe &>(dfe::TConfiguracoes::Arquivos()); }

    // Geral (NF-e), WebServices, Certificados, Arquivos (NF-e) and RespTec, in that order.
    void Assign(const dfe::TConfiguracoes &src) override;

    QString SessaoIni = QStringLiteral("NFe");

protected:
    std::unique_ptr<dfe::TGeralConf> CreateGeralConf() override;
    std::unique_ptr<dfe::TArquivosConf> CreateArquivosConf() override;
};

} // namespace nfe
