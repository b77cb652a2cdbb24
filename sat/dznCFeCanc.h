#pragma once
// Cancellation CF-e (root CFeCanc): the model, its XML writer and its XML reader.
#include "core/Currency.h"
#include "dfe_base/dznGerador.h"
#include "dfe_base/dznLeitor.h"
#include "dfe_base/dznSignature.h"
#include "sat/CFeTexto.h"
#include "sat/TDAZuObjectList.h"

#include <QByteArray>
#include <QString>

namespace sat::dznCFeCanc {

using core::Currency;

class TInfCFe {
public:
    double versao = 0.0;
    QString ID;     // the 44-digit key of this cancellation, without "CFe"
    QString chCanc; // "CFe" + the key of the sale being cancelled

    QDate dEmi() const { return m_dhEmi.data(); }
    void setdEmi(const QDate &d) { m_dhEmi.setData(d); }
    QTime hEmi() const { return m_dhEmi.hora(); }
    void sethEmi(const QTime &t) { m_dhEmi.setHora(t); }

    // Versions and keys; the date-time stays.
    void Clear();

private:
    TDataHora m_dhEmi;
};

class Tide {
public:
    int cUF = 0;
    int cNF = 0;
    int modelo = 0;
    int nserieSAT = 0;
    int nCFe = 0;
    int cDV = 0;
    QString CNPJ;
    QString signAC;
    QString assinaturaQRCODE;
    int numeroCaixa = 0;

    QDate dEmi() const { return m_dhEmi.data(); }
    void setdEmi(const QDate &d) { m_dhEmi.setData(d); }
    QTime hEmi() const { return m_dhEmi.hora(); }
    void sethEmi(const QTime &t) { m_dhEmi.setHora(t); }

    void Clear();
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
    void Clear();
};

class TDest {
public:
    QString CNPJCPF;
    void Clear() { CNPJCPF.clear(); }
};

class TTotal {
public:
    Currency vCFe;
    void Clear() { vCFe = Currency(); }
};

class TobsFiscoCollectionItem {
public:
    QString xCampo, xTexto;
};
using TobsFiscoCollection = TDAZuObjectList<TobsFiscoCollectionItem>;

class TInfAdic {
public:
    TobsFiscoCollection obsFisco;
    void Clear() { obsFisco.Clear(); }
};

class TCFeCanc {
public:
    TCFeCanc();
    TCFeCanc(const TCFeCanc &) = delete;
    TCFeCanc &operator=(const TCFeCanc &) = delete;

    bool IdentarXML = false;
    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    QString NomeArquivo;
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    int TamanhoIdentacao = 3;
    TTotal Total;
    TInfAdic InfAdic;
    dfe::TSignature signature;

    const QByteArray &XMLOriginal() const { return m_XMLOriginal; }

    void Clear();
    void ClearSessao();

    // The application's request (ApenasTagsAplicacao) or the full document, UTF-8 with its
    // declaration; kept in XMLOriginal.
    QByteArray GerarXML(bool ApenasTagsAplicacao = false);
    QByteArray GetAsXMLString();
    QByteArray AsXMLString() { return GetAsXMLString(); }
    // Reads the text into the model and keeps it, unchanged, in XMLOriginal.
    void SetXMLString(const QByteArray &AValue);
    bool LoadFromFile(const QString &AFileName);
    bool SaveToFile(const QString &AFileName);

private:
    QByteArray m_XMLOriginal;
};

using TLoteCFeCancCollection = TDAZuObjectList<TCFeCanc>;

struct TGeradorOpcoes {
    bool AjustarTagNro = true;
    bool GerarTagIPIparaNaoTributado = true;
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    dfe::TdznTagAssinatura GerarTagAssinatura = dfe::TdznTagAssinatura::taSomenteSeAssinada;
    QString PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
};

class TCFeCancW {
public:
    explicit TCFeCancW(TCFeCanc &AOwner);

    dfe::TGerador Gerador;
    TGeradorOpcoes Opcoes;
    TCFeCanc &CFeCanc() const { return m_CFeCanc; }

    // Writes the document into Gerador.ArquivoFormatoXML; true when no alert was recorded.
    bool GerarXml(bool ApenasTagsAplicacao);
    // Digits of the key followed by "-can-cfe.xml".
    QString ObterNomeArquivo() const;

private:
    TCFeCanc &m_CFeCanc;
};

class TCFeCancR {
public:
    explicit TCFeCancR(TCFeCanc &AOwner);

    dfe::TLeitor Leitor;
    TCFeCanc &CFeCanc() const { return m_CFeCanc; }

    // Clears the model and reads Leitor.Arquivo into it; always true.
    bool LerXml();

private:
    TCFeCanc &m_CFeCanc;
};

} // namespace sat::dznCFeCanc
