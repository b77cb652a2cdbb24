#pragma once
// A closed sale for the fiscal generators' tests: a company with city, state, CEP and tax regime, its unit,
// products with their tax codes (an ibpt row where asked, a service-charge product), cash and card payment
// forms, and sales closed with discount, surcharge, payment rows and receivables. Every row goes through
// bound parameters on the connection given.
#include "core/Currency.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace core { class Connection; }

namespace testsupport {

using core::Currency;

struct ProdutoFiscal {
    QString descricao = QStringLiteral("PRODUTO");
    QString ean;
    QString ncm = QStringLiteral("21069090");
    QString cest;
    QString cfop = QStringLiteral("5102");
    int origem = 0;
    std::optional<int> cst = 0;        // cst_consumidor (normal regime)
    std::optional<int> csosn = 102;    // cso_codigo (Simples Nacional)
    Currency icms, pis, cofins, redBc, redBcSt;
    int pisCst = 1;
    int cofinsCst = 1;
    bool taxaServico = false;
};

struct DadosEmpresa {
    int regime = 3;                    // crt_codigo; 0 stores null
    bool separaTaxaServico = false;
    QString cnpj = QStringLiteral("11222333000181");
    QString ie = QStringLiteral("111222333444");
    QString cep = QStringLiteral("01001-000");
    QString codigoIbge = QStringLiteral("35.50308"); // as the city register keeps it, dots included
    Currency aliqFedPadrao, aliqEstPadrao, aliqMunPadrao;
};

struct ConsumidorVenda {
    QString nome, documento, logradouro, numero, complemento, bairro, municipio, uf;
    QString codigoIbge;                // of the customer's city; empty: no city
};

class VendaFechada {
public:
    // Makes the company `empresa` (its city, state, unit and the cash and card forms) when it does not exist.
    VendaFechada(core::Connection &c, int empresa, const DadosEmpresa &dados = {});

    int empresa() const { return m_empresa; }
    int formaDinheiro() const { return m_dinheiro; }
    int formaCartao() const { return m_cartao; }
    // A payment form with another fiscal code.
    int forma(int sfiCodigo, const QString &nome);

    int produto(const ProdutoFiscal &p);
    void ibpt(const QString &ncm, Currency fed, Currency est, Currency mun);

    struct Item {
        int produto = 0;
        Currency quantidade = Currency::fromInt(1);
        Currency total;                // ite_005
        int situacao = 4;
    };
    struct Pagamento {
        int forma = 0;
        Currency valor;                // ite_003, net of change
        Currency troco;                // troco_dinheiro
    };
    struct Parcela {
        QString documento;
        QDate vencimento;
        Currency valor;
    };
    struct Venda {
        std::vector<Item> itens;
        Currency desconto, acrescimo;
        std::vector<Pagamento> pagamentos;
        std::vector<Parcela> parcelas;
        std::optional<ConsumidorVenda> consumidor;
        QString cpfNoFechamento;
    };
    // The sale closed (status 1) with its closing row and its total (ven_009: the items' totals less the
    // discount plus the surcharge); its id.
    int grava(const Venda &v);

private:
    core::Connection &m_c;
    int m_empresa;
    int m_dinheiro = 0;
    int m_cartao = 0;
};

} // namespace testsupport
