/*
 * Keeps one fiscal document in memory as nested value structs, with TNFe at the root owning the
 * parties, items, totals, transport and payment groups. Repeated groups are TDAZuObjectList
 * members. Single groups are plain members and therefore exist even when unused: whether one was
 * filled in has to be read from its values, as TNFeW does with Avulsa.CNPJ and Retirada.xLgr. The
 * structs do not check or recompute one another, so changing an item leaves the stored totals as
 * they were. TNFeW works on the same object through a pointer and writes the key, the check digit
 * and some other values back into it.
 */
#pragma once
// The NF-e / NFC-e (models 55 and 65) document as an object tree. Property names are the tags of
// the national layout 4.00. Money, rates, quantities and weights are core::Currency (four
// decimals); the unit values vUnCom and vUnTrib and the sugar-cane totals, which carry up to ten
// decimals, are exact decimals (dfe::Decimal); only the layout version infNFe.Versao is a double;
// date-times are QDateTime, a null one meaning "not set".
#include "core/Currency.h"
#include "dfe_base/dznConversao.h"
#include "dfe_base/Valor.h"
#include "dfe_base/dznSignature.h"
#include "nfe_model/TDAZuObjectList.h"
#include "nfe_model/dznConversaoNFe.h"
#include "nfe_model/dznProcNFe.h"

#include <QDateTime>
#include <QString>

namespace nfe {

using core::Currency;
using dfe::TdznCodigoMP;
using dfe::TdznCSOSNIcms;
using dfe::TdznCstCofins;
using dfe::TdznCSTIcms;
using dfe::TdznCstPis;
using dfe::TdznOrigemMercadoria;
using dfe::TdznProcessoEmissao;
using dfe::TdznRegTribISSQN;
using dfe::TdznTipoAmbiente;
using dfe::TdznTipoEmissao;
using dfe::TdznTipoImpressao;
using dfe::TdznTipoNFe;
using dfe::TIndicadorEx;
using dfe::TpcnindIEDest;
using dfe::TpcnindIncentivo;
using dfe::TtpIntegra;

// ---- Root and identification ------------------------------------------------------------------

struct TInfNFe {
    QString ID;        // "NFe" + the 44-digit key; set by the writer
    double Versao = 0; // layout version, e.g. 4.00
};

// An empty qrCode makes the writer leave out the whole group, urlChave included.
struct TinfNFeSupl {
    QString qrCode;
    QString urlChave;
};

// An nNF above zero marks this reference as filled; with 0 GerarIdeNFref skips it, whatever the
// other fields hold.
struct TRefNF {
    int cUF = 0;
    QString AAMM;
    QString CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
};

// Differs from TRefNF in types as well as in fields: modelo is text here and the writer converts
// it, so " 04 " becomes 4 and text that is not a number becomes 0.
struct TRefNFP {
    int cUF = 0;
    QString AAMM;
    QString CNPJCPF;
    QString IE;
    QString modelo;
    int serie = 0;
    int nNF = 0;
};

// A non-empty nCOO marks the reference as filled. modelo cannot serve as that mark, because {}
// already gives it the enumeration value 0.
struct TRefECF {
    TdznECFModRef modelo{};
    QString nECF;
    QString nCOO;
};

// One item has room for several kinds of reference, and the writer tests them one by one instead
// of choosing. Two filled kinds therefore end up inside the same NFref element.
struct TNFrefCollectionItem {
    QString refNFe;
    // Written only when refNFe is empty.
    QString refNFeSig;
    QString refCTe;
    TRefNF RefNF;
    TRefECF RefECF;
    TRefNFP RefNFP;
};
using TNFrefCollection = TDAZuObjectList<TNFrefCollectionItem>;

struct TIde {
    int cUF = 0;
    // GerarXml replaces this with the code it reads out of the finished access key.
    int cNF = 0;
    QString natOp;
    TdznIndicadorPagamento indPag{};
    int modelo = 0;
    int serie = 0;
    // The XML field takes up to nine digits, and 999999999 still fits an int.
    int nNF = 0;
    // Its year and month are part of the access key, so moving it to another month gives the
    // document a new key and a new infNFe.ID at the next GerarXml.
    QDateTime dEmi;
    QDateTime dSaiEnt;
    // Read by the writer only below layout 3.00. From 3.00 on, the time of day goes out as part of
    // dSaiEnt.
    QDateTime hSaiEnt;
    TdznTipoNFe tpNF{};
    TdznDestinoOperacao idDest{};
    int cMunFG = 0;
    TNFrefCollection NFref;
    TdznTipoImpressao tpImp{};
    TdznTipoEmissao tpEmis{};
    // Set by GerarXml from the key; a value put in beforehand is lost.
    int cDV = 0;
    TdznTipoAmbiente tpAmb{};
    TdznFinalidadeNFe finNFe{};
    TdznConsumidorFinal indFinal{};
    TdznPresencaComprador indPres{};
    TindIntermed indIntermed{};
    TdznProcessoEmissao procEmi{};
    QString verProc;
    // A valid dhCont or a non-empty xJust is enough for the writer to emit both fields.
    QDateTime dhCont;
    QString xJust;
};

// ---- Parties ----------------------------------------------------------------------------------

struct TenderEmit {
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    // Zero means the code is not known. With NormatizarMunicipios on, the writer looks it up by
    // xMun and UF for the addresses it passes through AjustarMunicipioUF.
    int cMun = 0;
    QString xMun;
    QString UF;
    // An int cannot keep a leading zero: 01000000 is held as 1000000. The width of eight is stated
    // where the writer emits the field.
    int CEP = 0;
    int cPais = 0;
    QString xPais;
    QString fone;
};
using TenderDest = TenderEmit;

struct TEmit {
    QString CNPJCPF;
    QString TagCNPJCPF; // "CNPJ" or "CPF" as read; empty: by the length of CNPJCPF
    QString xNome;
    QString xFant;
    TenderEmit EnderEmit;
    QString IE;
    QString IEST;
    // Without it the writer leaves out CNAE as well.
    QString IM;
    QString CNAE;
    TdznCRT CRT = TdznCRT::crtRegimeNormal;
};

// A non-empty CNPJ switches this group on and also takes the place of the emitter's CNPJ or CPF in
// the access key.
struct TAvulsa {
    QString CNPJ;
    QString xOrgao;
    QString matr;
    QString xAgente;
    QString fone;
    QString UF;
    QString nDAR;
    QDateTime dEmi;
    Currency vDAR;
    QString repEmi;
    QDateTime dPag;
};

// For model 65 the writer emits this group only if there is a CNPJCPF, an idEstrangeiro or an
// address with UF "EX". A name alone is not enough.
struct TDest {
    QString CNPJCPF;
    QString TagCNPJCPF; // "CNPJ", "CPF" or "idEstrangeiro" as read; empty: chosen by the values
    QString idEstrangeiro;
    QString xNome;
    TenderDest EnderDest;
    // Below layout 3.10 GerarDest sets this to inContribuinte in the document itself, so the
    // previous value is gone after writing.
    TpcnindIEDest indIEDest{};
    QString IE;
    QString ISUF;
    QString IM;
    QString Email;
};

// The same type serves pick-up and delivery, which lets localEntrega write both groups. A blank
// xLgr marks the group as unused.
struct TRetirada {
    QString CNPJCPF;
    QString TagCNPJCPF; // "CNPJ" or "CPF" as read; empty: by the length of CNPJCPF
    QString xNome;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 0;
    QString xPais;
    QString fone;
    QString Email;
    QString IE;
};
using TEntrega = TRetirada;

struct TautXMLCollectionItem {
    QString CNPJCPF;
    QString TagCNPJCPF; // "CNPJ" or "CPF" as read; empty: by the length of CNPJCPF
};
using TautXMLCollection = TDAZuObjectList<TautXMLCollectionItem>;

// ---- Product --------------------------------------------------------------------------------

struct TCredPresumidoCollectionItem {
    QString cCredPresumido;
    Currency pCredPresumido;
    Currency vCredPresumido;
};
using TCredPresumidoCollection = TDAZuObjectList<TCredPresumidoCollectionItem>;

struct TAdiCollectionItem {
    int nAdicao = 0;
    int nSeqAdi = 0;
    QString cFabricante;
    Currency vDescDI;
    QString nDraw;
};
using TAdiCollection = TDAZuObjectList<TAdiCollectionItem>;

struct TDICollectionItem {
    QString nDi;
    QDateTime dDi;
    QString xLocDesemb;
    QString UFDesemb;
    QDateTime dDesemb;
    TdznTipoViaTransp tpViaTransp{};
    Currency vAFRMM;
    TdznTipoIntermedio tpIntermedio{};
    QString CNPJ;
    QString UFTerceiro;
    QString cExportador;
    // Nested in the declaration: a product with two DI entries has two separate adi lists.
    TAdiCollection adi;
};
using TDICollection = TDAZuObjectList<TDICollectionItem>;

struct TNVECollectionItem {
    QString NVE;
};
using TNVECollection = TDAZuObjectList<TNVECollectionItem>;

struct TdetExportCollectionItem {
    QString nDraw;
    QString nRE;
    QString chNFe;
    Currency qExport;
};
using TdetExportCollection = TDAZuObjectList<TdetExportCollectionItem>;

struct TRastroCollectionItem {
    QString nLote;
    Currency qLote;
    QDateTime dFab;
    QDateTime dVal;
    QString cAgreg;
};
using TRastroCollection = TDAZuObjectList<TRastroCollectionItem>;

// Weights are text here, while TVolCollectionItem keeps its pesoL and pesoB as Currency, so values
// cannot be passed between them without conversion.
struct TveicProd {
    TdznTipoOperacao tpOP{};
    QString chassi;
    QString cCor;
    QString xCor;
    QString pot;
    QString Cilin;
    QString pesoL;
    QString pesoB;
    QString nSerie;
    QString tpComb;
    QString nMotor;
    QString CMT;
    QString dist;
    int anoMod = 0;
    int anoFab = 0;
    QString tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    QString VIN;
    TdznCondicaoVeiculo condVeic{};
    QString cMod;
    QString cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;
};

struct TmedCollectionItem {
    QString cProdANVISA;
    QString xMotivoIsencao;
    QString nLote;
    Currency qLote;
    QDateTime dFab;
    QDateTime dVal;
    Currency vPMC;
};
using TmedCollection = TDAZuObjectList<TmedCollectionItem>;

struct TarmaCollectionItem {
    TdznTipoArma tpArma{};
    QString nSerie;
    QString nCano;
    QString descr;
};
using TarmaCollection = TDAZuObjectList<TarmaCollectionItem>;

struct TCIDE {
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCIDE;
};

struct TICMSComb {
    Currency vBCICMS;
    Currency vICMS;
    Currency vBCICMSST;
    Currency vICMSST;
};

struct TICMSInter {
    Currency vBCICMSSTDest;
    Currency vICMSSTDest;
};

struct TICMSCons {
    Currency vBCICMSSTCons;
    Currency vICMSSTCons;
    QString UFcons;
};

struct Tencerrante {
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    Currency vEncIni;
    Currency vEncFin;
};

struct TorigCombCollectionItem {
    TindImport indImport{};
    int cUFOrig = 0;
    Currency pOrig;
};
using TorigCombCollection = TDAZuObjectList<TorigCombCollectionItem>;

// The tax subgroups are held by value, so they are there with their default contents for a product
// without fuel data too.
struct TComb {
    int cProdANP = 0;
    Currency pMixGN;
    QString descANP;
    Currency pGLP;
    Currency pGNn;
    Currency pGNi;
    Currency vPart;
    QString CODIF;
    Currency qTemp;
    QString UFcons;
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    Currency pBio;
    TorigCombCollection origComb;
};

struct TProd {
    QString cProd;
    int nItem = 0;
    QString cEAN;
    QString xProd;
    QString NCM;
    QString EXTIPI;
    QString CFOP;
    QString uCom;
    Currency qCom;
    // More than four decimals matter once multiplied: 0.0123456789 times 1000 is 12.35 when
    // rounded to cents, but held with four decimals it would be 0.0123 and give 12.30.
    dfe::Decimal vUnCom;
    Currency vProd;
    QString cEANTrib;
    QString uTrib;
    Currency qTrib;
    dfe::Decimal vUnTrib;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vOutro;
    TdznIndicadorTotal IndTot{};
    TDICollection DI;
    QString xPed;
    QString nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    TveicProd veicProd;
    TmedCollection med;
    TarmaCollection arma;
    TComb comb;
    QString nRECOPI;
    QString nFCI;
    TNVECollection NVE;
    QString CEST;
    // Starts at an explicit "none". IndTot has no such start: {} simply gives it the enumeration
    // value 0.
    TdznIndEscala indEscala = TdznIndEscala::ieNenhum;
    QString CNPJFab;
    QString cBenef;
    QString cBarra;
    QString cBarraTrib;
    TCredPresumidoCollection CredPresumido;
};

// ---- Taxes of an item -------------------------------------------------------------------------

struct TICMS {
    TdznOrigemMercadoria orig{};
    TdznCSTIcms CST{};
    // CST and CSOSN both hold a value from the start, since {} gives each the enumeration value 0.
    // Nothing in this struct tells which of the two applies.
    TdznCSOSNIcms CSOSN{};
    TdznDeterminacaoBaseIcms modBC{};
    Currency pRedBC, vBC, pICMS, vICMS;
    TdznDeterminacaoBaseIcmsST modBCST{};
    Currency pMVAST, pRedBCST, vBCST, pICMSST, vICMSST;
    QString UFST;
    Currency pBCOp, vBCSTRet, vICMSSTRet;
    TdznMotivoDesoneracaoICMS motDesICMS{};
    Currency pCredSN, vCredICMSSN, vBCSTDest, vICMSSTDest, vICMSDeson, vICMSOp, pDif, vICMSDif, vBCFCP, pFCP,
        vFCP, vBCFCPST, pFCPST, vFCPST, vBCFCPSTRet, pFCPSTRet, vFCPSTRet, pST, pRedBCEfet, vBCEfet, pICMSEfet,
        vICMSEfet, vICMSSubstituto, vICMSSTDeson;
    TdznMotivoDesoneracaoICMS motDesICMSST{};
    Currency vFCPDif, vFCPEfet, pFCPDif, adRemICMS, vICMSMono, adRemICMSReten, vICMSMonoReten, vICMSMonoDif,
        adRemICMSRet, vICMSMonoRet, qBCMono, qBCMonoReten, pRedAdRem;
    TmotRedAdRem motRedAdRem{};
    Currency vICMSMonoOp, qBCMonoRet;
    // tieNenhum keeps "not informed" apart from a real answer.
    TIndicadorEx indDeduzDeson = TIndicadorEx::tieNenhum;
    QString cBenefRBC;
};

struct TIPI {
    QString clEnq;
    QString CNPJProd;
    QString cSelo;
    int qSelo = 0;
    QString cEnq;
    TdznCstIpi CST{};
    Currency vBC, qUnid, vUnid, pIPI, vIPI;
};

struct TII {
    Currency vBc, vDespAdu, vII, vIOF;
};

struct TPIS {
    TdznCstPis CST{};
    Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;
};

// Letter case matters when copying between the groups: this one has vBc and pPis, while TPIS has
// vBC and pPIS.
struct TPISST {
    Currency vBc, pPis, qBCProd, vAliqProd, vPIS;
    TIndSomaPISST indSomaPISST{};
};

struct TCOFINS {
    TdznCstCofins CST{};
    // vBCProd and qBCProd are independent members; filling one does not fill the other.
    Currency vBC, pCOFINS, vCOFINS, vBCProd, vAliqProd, qBCProd;
};

struct TCOFINSST {
    Currency vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
    TIndSomaCOFINSST indSomaCOFINSST{};
};

struct TISSQN {
    Currency vBC, vAliq, vISSQN;
    int cMunFG = 0;
    QString cListServ;
    TdznISSQNcSitTrib cSitTrib{};
    Currency vDeducao, vOutro, vDescIncond, vDescCond;
    TpcnindISSRet indISSRet{};
    Currency vISSRet;
    TpcnindISS indISS{};
    QString cServico;
    int cMun = 0;
    int cPais = 0;
    QString nProcesso;
    TpcnindIncentivo indIncentivo{};
};

struct TICMSUFDest {
    Currency vBCUFDest, vBCFCPUFDest, pFCPUFDest, pICMSUFDest, pICMSInter, pICMSInterPart, vFCPUFDest,
        vICMSUFDest, vICMSUFRemet;
};

// ICMS and ISSQN stand side by side in each item, and no member says which tax the item falls
// under. Code that reads an item must decide that from the values.
struct TImposto {
    Currency vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
};

// One observation at item level. The document level uses the lists in TInfAdic, whose entries are
// of another type with the same two fields.
struct TobsItem {
    QString xCampo;
    QString xTexto;
};

struct TDetCollectionItem {
    TProd Prod;
    TImposto Imposto;
    Currency pDevol;
    // Sits beside Imposto and not inside it; the total of the same name is in TICMSTot.
    Currency vIPIDevol;
    QString infAdProd;
    TobsItem obsCont;
    TobsItem obsFisco;
};
using TDetCollection = TDAZuObjectList<TDetCollectionItem>;

// ---- Totals -----------------------------------------------------------------------------------

struct TICMSTot {
    Currency vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST, vFCPST,
        vFCPSTRet, vProd, vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro, vNF, vTotTrib,
        vICMSMono, vICMSMonoReten, vICMSMonoRet, qBCMono, qBCMonoReten, qBCMonoRet;
};

struct TISSQNtot {
    Currency vServ, vBC, vISS, vPIS, vCOFINS;
    QDateTime dCompet;
    Currency vDeducao, vOutro, vDescIncond, vDescCond, vISSRet;
    TdznRegTribISSQN cRegTrib{};
};

struct TretTrib {
    Currency vRetPIS, vRetCOFINS, vRetCSLL, vBCIRRF, vIRRF, vBCRetPrev, vRetPrev;
};

struct TTotal {
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
};

// ---- Transport --------------------------------------------------------------------------------

struct TTransporta {
    QString CNPJCPF;
    QString TagCNPJCPF; // "CNPJ" or "CPF" as read; empty: by the length of CNPJCPF
    QString xNome;
    QString IE;
    QString xEnder;
    QString xMun;
    QString UF;
};

struct TretTransp {
    Currency vServ, vBCRet, pICMSRet, vICMSRet;
    QString CFOP;
    int cMunFG = 0;
};

// Also the trailer type, through the alias below, so a field added here appears in Reboque entries
// too.
struct TveicTransp {
    QString placa;
    QString UF;
    QString RNTC;
};
using TreboqueCollectionItem = TveicTransp;
using TreboqueCollection = TDAZuObjectList<TreboqueCollectionItem>;

struct TLacresCollectionItem {
    QString nLacre;
};
using TLacresCollection = TDAZuObjectList<TLacresCollectionItem>;

struct TVolCollectionItem {
    int qVol = 0;
    QString esp;
    QString marca;
    QString nVol;
    Currency pesoL;
    Currency pesoB;
    // Kept per volume entry, so removing an entry from Vol removes its seals with it.
    TLacresCollection Lacres;
};
using TVolCollection = TDAZuObjectList<TVolCollectionItem>;

struct TTransp {
    TdznModalidadeFrete modFrete{};
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TreboqueCollection Reboque;
    QString vagao;
    QString balsa;
};

// ---- Billing and payment ----------------------------------------------------------------------

struct TFat {
    QString nFat;
    Currency vOrig, vDesc, vLiq;
};

struct TDupCollectionItem {
    QString nDup;
    QDateTime dVenc;
    Currency vDup;
};
using TDupCollection = TDAZuObjectList<TDupCollectionItem>;

struct TCobr {
    TFat Fat;
    TDupCollection Dup;
};

struct TpagCollectionItem {
    TdznFormaPagamento tPag{};
    QString xPag;
    Currency vPag;
    TtpIntegra tpIntegra{};
    QString CNPJ;
    // 255 (dfe::ValorNaoInformado): no card brand.
    TdznBandeiraCartao tBand = static_cast<TdznBandeiraCartao>(dfe::ValorNaoInformado);
    QString cAut;
    // ipNenhum stands for "not given". TIde::indPag starts at enumeration value 0 instead, and the
    // writer emits that one only below layout 4.00.
    TdznIndicadorPagamento indPag = TdznIndicadorPagamento::ipNenhum;
    QDateTime dPag;
    QString CNPJPag;
    QString UFPag;
    QString CNPJReceb;
    QString idTermPag;
};

// A list with one extra value for the payment as a whole. Code that takes it as a plain
// TDAZuObjectList<TpagCollectionItem> reaches the entries but not vTroco.
class TpagCollection : public TDAZuObjectList<TpagCollectionItem> {
public:
    Currency vTroco; // change given
};

// ---- Additional groups ------------------------------------------------------------------------

struct TinfIntermed {
    QString CNPJ;
    QString idCadIntTran;
};

// The two collection aliases below name one and the same type, so the compiler accepts obsCont
// where obsFisco was meant.
struct TobsContCollectionItem {
    QString xCampo;
    QString xTexto;
};
using TobsFiscoCollectionItem = TobsContCollectionItem;
using TobsContCollection = TDAZuObjectList<TobsContCollectionItem>;
using TobsFiscoCollection = TDAZuObjectList<TobsFiscoCollectionItem>;

struct TprocRefCollectionItem {
    QString nProc;
    TdznIndicadorProcesso indProc{};
    TtpAto tpAto{};
};
using TprocRefCollection = TDAZuObjectList<TprocRefCollectionItem>;

struct TInfAdic {
    QString infAdFisco;
    QString infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
};

struct TExporta {
    QString UFembarq;
    QString xLocEmbarq;
    QString UFSaidaPais;
    QString xLocExporta;
    QString xLocDespacho;
};

struct TCompra {
    QString xNEmp;
    QString xPed;
    QString xCont;
};

struct TForDiaCollectionItem {
    int dia = 0;
    Currency qtde;
};
using TForDiaCollection = TDAZuObjectList<TForDiaCollectionItem>;

struct TDeducCollectionItem {
    QString xDed;
    Currency vDed;
};
using TDeducCollection = TDAZuObjectList<TDeducCollectionItem>;

// Only the three quantity totals are exact decimals. A total of 1.23456 fits qTotMes, while qtde
// of a single day keeps four decimals.
struct TCana {
    QString safra;
    QString ref;
    TForDiaCollection fordia;
    dfe::Decimal qTotMes;
    dfe::Decimal qTotAnt;
    dfe::Decimal qTotGer;
    TDeducCollection deduc;
    Currency vFor, vTotDed, vLiqFor;
};

struct TinfRespTec {
    QString CNPJ;
    QString xContato;
    QString email;
    QString fone;
    int idCSRT = 0;
    QString hashCSRT;
};

struct Tdefensivo {
    QString nReceituario;
    QString CPFRespTec;
};

struct TguiaTransito {
    QString UFGuia;
    // The start value tpgNenhum keeps the guide out of the XML.
    TtpGuia tpGuia = TtpGuia::tpgNenhum;
    QString serieGuia;
    QString nGuia;
};

// Only one of the two reaches the XML: a filled defensivo.nReceituario wins and guiaTransito is
// then ignored.
struct Tagropecuario {
    Tdefensivo defensivo;
    TguiaTransito guiaTransito;
};

// ---- Document ---------------------------------------------------------------------------------

class TNFe {
public:
    // Sets the country of the emitter and recipient addresses only; Retirada and Entrega start
    // with cPais 0.
    TNFe();
    // With copying deleted and no move declared, a document cannot be passed or returned by value
    // from a named object. Hand it on by reference or pointer, as TNFeW does.
    TNFe(const TNFe &) = delete;
    TNFe &operator=(const TNFe &) = delete;

    TInfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TDetCollection Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TinfIntermed infIntermed;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    TCana cana;
    // Takes part in writing: GerarXml sets its URI and has it produce its own XML, so this member
    // changes too.
    dfe::TSignature signature;
    // A non-empty nProt turns the output from a bare NFe into an nfeProc that also carries the
    // protocol.
    TProcNFe procNFe;
    TautXMLCollection autXML;
    TinfNFeSupl infNFeSupl;
    TinfRespTec infRespTec;
    Tagropecuario agropecuario;
};

} // namespace nfe
