#pragma once
// Access key of the electronic fiscal documents, identifier checks and small XML helpers.
//
// The key is 44 characters: cUF(2) YYMM(4) CNPJ or 000+CPF(14) model(2) series(3) number(9)
// tpEmis(1) cNF(8) check digit(1). The CNPJ may be alphanumeric (12 digits or upper-case letters,
// then 2 digits); every character counts as its code minus 48 in the check digit.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

namespace dfe {

enum class TSSLDgst; // digest of the signature back end (defined with the facade)

// ---- Access key -------------------------------------------------------------------------------

// Builds the key. ACodigo -1 or 0 draws a random code for ANumero; below -1 it becomes 0.
// ASiteAutorizador -1: 8-digit code; otherwise the site digit followed by a 7-digit code.
QString GerarChaveAcesso(int AUF, const QDate &ADataEmissao, const QString &ACNPJ, int ASerie,
                         int ANumero, int AtpEmi, int ACodigo, int AModelo = 55, int ASiteAutorizador = -1);
QString GerarChaveAcesso(int AUF, const QDateTime &ADataEmissao, const QString &ACNPJ, int ASerie,
                         int ANumero, int AtpEmi, int ACodigo, int AModelo = 55, int ASiteAutorizador = -1);
// Mod-11 check digit of 43 key characters (separators dropped); false when not 43 characters.
bool GerarDigito(int &Digito, const QString &chave);
// Random numeric code for document number AnDF, never one of the forbidden values.
int GerarCodigoDFe(int AnDF, int ADigitos = 8);
bool ValidarCodigoDFe(int AcDF, int AnDF, int ADigitos = 8);
// Source of the random codes: given n, returns a number in [0, n). Null restores the default
// (the operating system's random device).
void DefinirSorteioCodigoDFe(std::function<uint32_t(uint32_t)> sorteio);

bool ValidarChave(const QString &chave);
QString FormatarChaveAcesso(const QString &AValue);
QString FormatarNumeroDocumentoFiscal(const QString &AValue);

int ExtrairUFChaveAcesso(const QString &AChave);
QString ExtrairModeloChaveAcesso(const QString &AChave);
QString ExtrairCNPJCPFChaveAcesso(const QString &AChave);
int ExtrairSerieChaveAcesso(const QString &AChave);
int ExtrairCodigoChaveAcesso(const QString &AChave);
int ExtrairTipoEmissaoChaveAcesso(const QString &AChave);
int ExtrairDigitoChaveAcesso(const QString &AChave);

// ---- Identifier checks ------------------------------------------------------------------------

bool ValidarAAMM(const QString &AAMM);
bool ValidarCodigoUF(int Codigo);
bool ValidarUF(const QString &UF);
bool ValidarMunicipio(int Municipio);
// 1: listed country; 0: unlisted with a correct check digit; -1: wrong check digit.
int ValidarCodigoPais(int iPais);
bool ValidarCNPJ(const QString &numero);
bool ValidarCPF(const QString &numero);
bool ValidarCNPJouCPF(const QString &numero);
// State registration of the state UF (two letters); "ISENTO" passes.
bool ValidarIE(const QString &IE, const QString &UF);
bool ValidarISUF(const QString &ISUF);
bool ValidarNumeros(const QString &s);
bool ValidarMod(int modelo, double versao);
bool ValidarCListServ(int cListServ);
bool ValidaRE(const QString &RE);
bool ValidaDrawback(const QString &Drawback);
bool ValidaRECOPI(const QString &RECOPI);
bool ValidaNVE(const QString &NVE);

// ---- XML helpers ------------------------------------------------------------------------------

bool XmlEstaAssinado(const QString &AXML);
// Empty enveloped-signature template (C14N 1.0, enveloped transform) for the signer to fill.
// IdSignature and IdSignatureValue are written inside the opening tags (empty or " Id=\"...\"").
QString SignatureElement(const QString &URI, bool AddX509Data, const QString &IdSignature,
                         TSSLDgst Digest, const QString &IdSignatureValue = QString());
// Value of the Id attribute (IdAttr, default "Id") of the element docElement in UTF-8 text; raises
// EDAZuDFeException when the quotes are missing.
QString EncontrarURI(const QByteArray &AXML, const QString &docElement = QString(), const QString &IdAttr = QString());
// The element Grupo of a larger XML text as a document of its own; empty when absent.
QString ObterDFeXML(const QString &AXML, const QString &Grupo, const QString &NameSpace);
// Base64 SHA-1 of CSRT followed by the key (responsible technician's hash).
QString CalcularHashCSRT(const QString &ACSRT, const QString &AChave);
QString ExecutarAjusteTagNro(bool Corrigir, const QString &Nro);

} // namespace dfe
