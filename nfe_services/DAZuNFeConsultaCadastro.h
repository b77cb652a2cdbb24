/*
 * Declares a web service that keeps what the caller asks for apart from what the reply brings
 * back. The caller sets the state and one identifier, the overridden steps of TNFeWebService turn
 * these into an address and a message, and the results are then read through getters. The decoded
 * reply is held in an object owned by the class.
 */
#pragma once
// Taxpayer register query (ConsCad): a state's register by CNPJ, CPF or state registration.
#include "nfe_services/DAZuDFeComumRetConsCad.h"
#include "nfe_services/DAZuNFeWebServices.h"

#include <QDateTime>

#include <memory>

namespace nfe {

class TNFeConsultaCadastro : public TNFeWebService {
public:
    explicit TNFeConsultaCadastro(TDAZuNFe &AOwner);
    ~TNFeConsultaCadastro() override;
    QString ClassName() const override { return QStringLiteral("TNFeConsultaCadastro"); }
    void Clear() override;

    // Inputs; they survive Clear. The three identifiers exclude each other: a non-empty value
    // clears the other two.
    const QString &UF() const { return FUF; }
    void SetUF(const QString &value) { FUF = value; }
    const QString &IE() const { return FIE; }
    void SetIE(const QString &value);
    const QString &CNPJ() const { return FCNPJ; }
    void SetCNPJ(const QString &value);
    const QString &CPF() const { return FCPF; }
    void SetCPF(const QString &value);

    const QString &versao() const { return Fversao; }
    const QString &verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const QString &xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    const QDateTime &DhCons() const { return FdhCons; }
    // Gives write access to the owned object even from a const service. The pointer is
    // dereferenced unchecked, and a kept reference dies when FRetConsCad is replaced.
    TRetConsCad &RetConsCad() const { return *FRetConsCad; }

protected:
    void InicializarServico() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    void FinalizarServico() override;
    QString GerarMsgLog() override;
    QString GerarUFSoap() override;

private:
    bool ehMT400() const;

    QString FOldBodyElement;
    QString Fversao;
    QString FverAplic;
    int FcStat = 0;
    QString FxMotivo;
    QString FUF;
    QString FIE;
    QString FCNPJ;
    QString FCPF;
    // Has a getter but no setter, unlike the text FUF that the caller supplies.
    int FcUF = 0;
    // Stays an invalid QDateTime until a value is assigned, so test isValid before formatting it.
    QDateTime FdhCons;
    std::unique_ptr<TRetConsCad> FRetConsCad;
};

} // namespace nfe
