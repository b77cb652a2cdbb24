#pragma once
// The fiscal-printer coupon of a closed sale, its card payments taken through the card-terminal client, and
// its cancellation. One object for one call:
//   creating it configures and activates the printer (raises when it cannot be activated);
//   Emitir / Cancelar answer false with mensagem; the printer is deactivated when the object goes.
//   A coupon printed but not recorded on the sale answers true with the recording error in mensagem.
#include "core/Currency.h"
#include "platform/FiscalPrinter.h"
#include "platform/TefClient.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace core { class Connection; }

namespace fiscal {

using core::Currency;

// Where the printer and the card-terminal client come from, and how the handlers wait; empty members take
// the device libraries named in the terminal settings and a wait that keeps the message loop running.
struct AmbienteECF {
    std::function<std::shared_ptr<platform::FiscalPrinter>()> impressora;
    std::function<std::shared_ptr<platform::TefClient>()> tef; // may give none: no card payments
    std::function<void(int ms)> espera;
};
AmbienteECF &ambienteECF();

std::shared_ptr<platform::FiscalPrinter> CriaImpressoraFiscal();
// The printer's settings from the terminal settings.
platform::ConfiguracaoECF ConfiguracaoImpressoraFiscal();
// The card-terminal client configured from the terminal settings, or none when no library is configured.
std::shared_ptr<platform::TefClient> CriaClienteTEF();
void EsperaECF(int ms);

// The card-terminal client's answers that drive the fiscal printer (commands, vouchers, payments, printer
// questions, messages). `mensagensOperador`: operator and customer messages are shown (the menu) or not.
// A handler that commands the printer answers 1 when the printer carried it out and 0 when it raised.
void LigaEventosTEF(platform::TefClient &tef, platform::FiscalPrinter &ecf, int tipoTEF, bool mensagensOperador);

// The question the client asks about other payment forms, answered No without being shown.
extern const QString kPerguntaOutraFormaPagamento;

class GerarECF {
public:
    explicit GerarECF(core::Connection &c);
    ~GerarECF();
    GerarECF(const GerarECF &) = delete;
    GerarECF &operator=(const GerarECF &) = delete;

    bool Emitir(int id_venda, int id_empresa);
    bool Cancelar(int id_venda, int id_empresa);

    int id_venda = 0;
    int id_empresa = 0;
    int numero_cupom = 0;
    QString mensagem;

    struct Produto {
        QString codigo, descricao, unidade;
        core::Quantity quantidade;
        Currency unitario, total_item;
        QString ICMS_CSTCSOSN;
        Currency ICMS_Perc;
    };
    struct Pagamento {
        Currency valor;
        QString codigoECF, descricao;
        bool usa_tef = false;
        int numero_pagamento = 0;
    };
    // Which payment row each card transaction of the coupon belongs to.
    struct TransacaoTEF {
        int npagto = 0;
        int indice_tef = 0;
    };
    std::vector<TransacaoTEF> cds_transacoes_tef;

private:
    void ObterDadosVenda();
    bool EmitirECF();
    // The responses of the confirmed card transactions onto their payment rows.
    void GravaRespostasTEF(const QList<platform::RespostaTEF> &respostas);
    void gravaRespostas(const QList<platform::RespostaTEF> &respostas);
    void anotaErroGravacao(const QString &erro);
    platform::TefClient &tef();

    core::Connection &m_c;
    std::shared_ptr<platform::FiscalPrinter> m_ecf;
    std::shared_ptr<platform::TefClient> m_tef;
    bool m_tefCriado = false;
    QString m_erroRespostasTEF;
    bool m_formaPagDuasCasas = false;
    int m_tipoTEF = 1;
    int m_encerramento = 0;
    Currency lr_TotalEstadual, lr_TotalMunicipal, lr_TotalFederal;
    Currency totalDesconto, totalAcrescimo;
    std::vector<Produto> aProdutos;
    std::vector<Pagamento> aPagto;
    QString emit_uf, dest_CNPJCPF, dest_Nome, logradouro, numero, complemento, bairro, municipio, estado;
    int m_regime = 0;
};

} // namespace fiscal
