#pragma once
// Writer of the NF-e / NFC-e XML of layout 4.00 (and the earlier layout gates). It never raises
// for content: every breach of the layout becomes an alert in Gerador.ListaDeAlertas.
#include "dfe_base/dznGerador.h"
#include "nfe_model/dznNFe.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace nfe {

using dfe::TdznTagAssinatura;
using dfe::TdznTipoCampo;

// Time zone of a state by its IBGE code (Brasília time for an unknown code).
QTimeZone FusoHorarioUF(int cUF);
// A moment as it stands in the state's zone (a clock time without a zone is this machine's): what the issue
// moment, the contingency moment and an event's moment are written as, whatever the machine's zone.
QDateTime MomentoNaUF(const QDateTime &momento, int cUF);
// "yyyy-MM-ddTHH:mm:ss-03:00": a moment with its own zone or offset as it stands in it (the issue moment is
// converted into the state's zone, FusoHorarioUF, before it gets here); a clock time without a zone with the
// offset of the state's zone at that time; empty for a null date-time.
QString DateTimeWithTimeZone(const QDateTime &dataHora, int cUF);
// "yyyy-MM-ddTHH:mm:ss", no offset; empty for a null date-time.
QString DateTimeTodh(const QDateTime &dataHora);

// Options of the NF-e writer.
struct TGeradorOpcoes {
    bool GerarTagIPIparaNaoTributado = true;
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    TdznTagAssinatura GerarTagAssinatura = TdznTagAssinatura::taSomenteSeAssinada;
    QString PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;
};

class TNFeW {
public:
    explicit TNFeW(TNFe &ANFe);
    TNFeW(const TNFeW &) = delete;
    TNFeW &operator=(const TNFeW &) = delete;

    dfe::TGerador Gerador;
    TNFe *NFe; // not owned
    TGeradorOpcoes Opcoes;
    bool Usar_tcDe4 = false;
    TdznTipoCampo FormatoValor4ou2 = TdznTipoCampo::tcDe2;
    TdznTipoCampo FormatoValor10ou4 = TdznTipoCampo::tcDe4;
    QString Versao;
    QString ChaveNFe;
    int IdCSRT = 0;
    QString CSRT; // secret of the technical responsible; only its hash is written
    TdznVersaoDF VersaoDF{};
    TdznModeloDF ModeloDF{};
    TdznTipoAmbiente tpAmb{};
    TdznTipoEmissao tpEmis{};

    // Writes the whole document into Gerador.ArquivoFormatoXML; true when no alert was raised.
    // Sets infNFe.ID, Ide.cDV and Ide.cNF of the document.
    bool GerarXml();

    // Municipality and state written for an address.
    void AjustarMunicipioUF(QString &xUF, QString &xMun, int &cMun, int cPais, const QString &vxUF,
                            const QString &vxMun, int vcMun);

private:
    // Header groups
    void GerarInfNFe();
    void GerarIde();
    void GerarIdeNFref();
    void GerarIdeNFrerefNFe(int i);
    void GerarIdeNFrefRefNF(int i);
    void GerarRefNFP(int i);
    void GerarIdeNFrerefCTe(int i);
    void GerarRefECF(int i);
    void GerarEmit();
    void GerarEmitEnderEmit();
    void GerarAvulsa();
    void GerarDest();
    void GerarDestEnderDest(QString &UF);
    void GerarRetirada();
    void GerarEntrega();
    void GerarautXML();
    void GerarAgropecuario();
    // Items
    void GerarDet();
    void GerarDetProd(int i);
    void GerarDetProdNVE(int i);
    void GerarDetProdgCred(int i);
    void GerarDetProdDI(int i);
    void GerarDetProdDIadi(int i, int j);
    void GerarDetProddetExport(int i);
    void GerarDetProdRastro(int i);
    void GerarDetProdVeicProd(int i);
    void GerarDetProdMed(int i);
    void GerarDetProdArma(int i);
    void GerarDetProdComb(int i);
    void GerarDetProdCombCIDE(int i);
    void GerarDetProdCombencerrante(int i);
    void GerarDetProdCombencerranteorigComb(int i);
    void GerarDetProdCombICMS(int i);
    void GerarDetProdCombICMSInter(int i);
    void GerarDetProdCombICMSCons(int i);
    void GerarDetImposto(int i);
    void GerarDetImpostoICMS(int i);
    void GerarDetImpostoIPI(int i);
    void GerarDetImpostoII(int i);
    void GerarDetImpostoPIS(int i);
    void GerarDetImpostoPISST(int i);
    void GerarDetImpostoCOFINS(int i);
    void GerarDetImpostoCOFINSST(int i);
    void GerarDetImpostoISSQN(int i);
    void GerarDetImpostoICMSUFDest(int i);
    void GerarDetDevol(int i);
    void GerarDetObsItem(int i);
    // Closing groups
    void GerarTotal();
    void GerarTotalICMSTotal();
    void GerarTotalISSQNtot();
    void GerarTotalretTrib();
    void GerarTransp();
    void GerarTranspTransporta();
    void GerarTranspRetTransp();
    void GerarTranspVeicTransp();
    void GerarTranspReboque();
    void GerarTranspVol();
    void GerarTranspVolLacres(int i);
    void GerarCobr();
    void GerarCobrFat();
    void GerarCobrDup();
    void Gerarpag();
    void GerarInfIntermed();
    void GerarInfAdic();
    void GerarInfAdicObsCont();
    void GerarInfAdicObsFisco();
    void GerarInfAdicProcRef();
    void GerarExporta();
    void GerarCompra();
    void GerarCana();
    void GerarforDia();
    void GerarDeduc();
    void GerarinfRespTec();

    bool versao(double minimo) const;
    int P() const { return Usar_tcDe4 ? 7 : 5; }
    void alertaMaximo(const QString &ID, const QString &TAG, int maximo, const QString &Descricao);
    bool ocorrenciaForcada(TForcarGeracaoTag opcao) const;
};

} // namespace nfe
