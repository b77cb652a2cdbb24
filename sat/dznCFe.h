#pragma once
// CF-e sale document (model 59) as an object tree, with the XML text it last produced or read.
#include "core/Currency.h"
#include "dfe_base/Valor.h"
#include "dfe_base/dznConversao.h"
#include "dfe_base/dznSignature.h"
#include "sat/CFeTexto.h"
#include "sat/TDAZuObjectList.h"

#include <QByteArray>
#include <QString>

namespace sat::dznCFe {

using core::Currency;
using dfe::TdznCodigoMP;
using dfe::TdznCSOSNIcms;
using dfe::TdznCSTIcms;
using dfe::TdznCstCofins;
using dfe::TdznCstPis;
using dfe::TdznOrigemMercadoria;
using dfe::TdznRegTrib;
using dfe::TdznRegTribISSQN;
using dfe::TdznTipoAmbiente;
using dfe::TpcnindIncentivo;
using dfe::TpcnindRatISSQN;
using dfe::TpcnindRegra;

class TInfCFe {
public:
    Currency versao;         // layout of the authorised document
    Currency versaoDadosEnt; // layout of the data the application sends
    int versaoSB = 0;        // SAT basic software version
    QString ID;              // the 44-digit key, without "CFe"
    void Clear();
};

class Tide {
public:
    int cUF = 0;
    int cNF = 0;
    int modelo = 0;
    int nserieSAT = 0;
    int nCFe = 0;
    int cDV = 0;
    TdznTipoAmbiente tpAmb = TdznTipoAmbiente::taHomologacao;
    QString CNPJ;   // software house
    QString signAC; // application signature
    QString assinaturaQRCODE;
    int numeroCaixa = 0;

    QDate dEmi() const { return m_dhEmi.data(); }
    void setdEmi(const QDate &d) { m_dhEmi.setData(d); }
    QTime hEmi() const { return m_dhEmi.hora(); }
    void sethEmi(const QTime &t) { m_dhEmi.setHora(t); }
    QDateTime dhEmi() const { return m_dhEmi.dataHora(); }
    void setdhEmi(const QDateTime &dt) { m_dhEmi.setDataHora(dt); }

    void Clear();
    // Per-sale fields only.
    void ClearSessao();

private:
    TDataHora m_dhEmi;
};

class TenderEmit {
public:
    QString xLgr, nro, xCpl, xBairro, xMun;
    int CEP = 0;
    void Clear();
};

class TEmit {
public:
    QString CNPJ, xNome, xFant;
    TenderEmit EnderEmit;
    QString IE, IM;
    TdznRegTrib cRegTrib = TdznRegTrib::RTSimplesNacional;
    TdznRegTribISSQN cRegTribISSQN = TdznRegTribISSQN::RTISSNenhum;
    TpcnindRatISSQN indRatISSQN = TpcnindRatISSQN::irSim;
    void Clear();
};

class TDest {
public:
    QString CNPJCPF, xNome;
    void Clear();
};

class TEntrega {
public:
    QString xLgr, nro, xCpl, xBairro, xMun, UF;
    void Clear();
};

class TobsFiscoDetCollectionItem {
public:
    QString xCampoDet, xTextoDet;
};
using TobsFiscoDetCollection = TDAZuObjectList<TobsFiscoDetCollectionItem>;

// The decimals a non-fuel unit price is written with (the layout takes two or three): two, or three when two would
// change what the quantity comes to at it, to the cent, and three do not.
int casasDoValorUnitario(const dfe::Decimal &vUnCom, Currency qCom);

class TProd {
public:
    QString cProd, cEAN;
    bool EhCombustivel = false;
    QString xProd, NCM, CEST, CFOP, uCom;
    dfe::Decimal qCom;   // the full value read or given (written with four decimals)
    dfe::Decimal vUnCom; // the full value read or given (written as casasDoValorUnitario says, three for fuel)
    Currency vProd;
    TpcnindRegra indRegra = TpcnindRegra::irArredondamento;
    Currency vDesc, vOutro, vItem, vRatDesc, vRatAcr;
    TobsFiscoDetCollection obsFiscoDet;
    int cANP = 0;
    void Clear();
};

class TICMS {
public:
    TdznOrigemMercadoria orig = TdznOrigemMercadoria::oeNacional;
    TdznCSTIcms CST = TdznCSTIcms::cst00;
    TdznCSOSNIcms CSOSN = TdznCSOSNIcms::csosnVazio;
    Currency pICMS, vICMS;
    void Clear();
};

class TPIS {
public:
    TdznCstPis CST = TdznCstPis::pis01;
    Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;
    void Clear();
};

class TPISST {
public:
    Currency vBc, pPis, qBCProd, vAliqProd, vPIS;
    void Clear();
};

class TCOFINS {
public:
    TdznCstCofins CST = TdznCstCofins::cof01;
    Currency vBC, pCOFINS, vCOFINS, vAliqProd, qBCProd;
    void Clear();
};

class TCOFINSST {
public:
    Currency vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;
    void Clear();
};

class TISSQN {
public:
    Currency vDeducISSQN, vBC, vAliq, vISSQN;
    int cMunFG = 0;
    QString cListServ, cServTribMun;
    int cNatOp = 0; // 1 or more: a service (ISSQN) item
    TpcnindIncentivo indIncFisc = TpcnindIncentivo::iiNao;
    void Clear();
};

class TImposto {
public:
    Currency vItem12741;
    TICMS ICMS;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    void Clear();
};

class TDetCollectionItem {
public:
    int nItem = 0;
    TProd Prod;
    TImposto Imposto;
    QString infAdProd;
    void Clear();
};
using TDetCollection = TDAZuObjectList<TDetCollectionItem>;

class TICMSTot {
public:
    Currency vICMS, vProd, vDesc, vPIS, vCOFINS, vPISST, vCOFINSST, vOutro;
    void Clear();
};

class TISSQNtot {
public:
    Currency vBC, vISS, vPIS, vCOFINS, vPISST, vCOFINSST;
    void Clear();
};

class TDescAcrEntr {
public:
    Currency vDescSubtot, vAcresSubtot;
    void Clear();
};

class TTotal {
public:
    TICMSTot ICMSTot;
    Currency vCFe;
    TISSQNtot ISSQNtot;
    TDescAcrEntr DescAcrEntr;
    Currency vCFeLei12741;
    void Clear();
};

class TMPCollectionItem {
public:
    TdznCodigoMP cMP = TdznCodigoMP::mpDinheiro;
    Currency vMP;
    int cAdmC = 0;
    QString cAut;
};

class TMPCollection : public TDAZuObjectList<TMPCollectionItem> {
public:
    Currency vTroco;
    void Clear()
    {
        TDAZuObjectList<TMPCollectionItem>::Clear();
        vTroco = Currency();
    }
};

class TobsFiscoCollectionItem {
public:
    QString xCampo; // up to 20 characters
    QString xTexto; // up to 60 characters
};
using TobsFiscoCollection = TDAZuObjectList<TobsFiscoCollectionItem>;

class TInfAdic {
public:
    QString infCpl;
    TobsFiscoCollection obsFisco; // fiscal observations of layout 0.07
    void Clear();
};

class TCFe {
public:
    TCFe();
    TCFe(const TCFe &) = delete;
    TCFe &operator=(const TCFe &) = delete;

    bool IdentarXML = false;
    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TEntrega Entrega;
    TDetCollection Det;
    QString NomeArquivo;
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    int TamanhoIdentacao = 3;
    TTotal Total;
    TMPCollection Pagto;
    TInfAdic InfAdic;
    TobsFiscoCollection obsFisco; // document-level fiscal observations (0.08 and later)
    dfe::TSignature signature;
    bool AjustarTagNro = true;

    const QByteArray &XMLOriginal() const { return m_XMLOriginal; }

    // Everything, terminal data included.
    void Clear();
    // One sale's data; keeps versions, software house, signature, cash desk, environment, issuer.
    void ClearSessao();

    // The request for the SAT (ApenasTagsAplicacao) or the full document, as UTF-8 with its
    // declaration; kept in XMLOriginal.
    QByteArray GerarXML(bool ApenasTagsAplicacao = false);
    // XMLOriginal when set, else the full document written now.
    QByteArray GetAsXMLString();
    QByteArray AsXMLString() { return GetAsXMLString(); }
    // Reads the text into the document and keeps it, unchanged, in XMLOriginal.
    void SetXMLString(const QByteArray &AValue);

    // The file's bytes through SetXMLString; raises platform::EDAZuException on file errors.
    bool LoadFromFile(const QString &AFileName);
    // GetAsXMLString written byte for byte (the folder is not created).
    bool SaveToFile(const QString &AFileName);

private:
    QByteArray m_XMLOriginal;
};

// Documents of a batch file.
using TLoteCFeCollection = TDAZuObjectList<TCFe>;

} // namespace sat::dznCFe
