#pragma once
// The SAT CF-e of a closed sale: reads the sale, works out each item's taxes, sends it through the SAT
// sale communicator and records the outcome on the sale before its extract is printed; cancels the
// sale's CF-e. One object for one call:
//   Autorizar / Cancelar answer false with codigoRet (the device's code, 0 for the engine's own errors)
//   and mensagem; failures outside the engine's answer (printer set-up, library, database) raise.
//   A sale sent with no usable answer raises SemRespostaSAT, and an authorised one the sale could not be given
//   even on a fresh connection raises CFeNaoGravado: the session the sale went in stays on the sale
//   (venda.nfce_chave_pendente, written before the request leaves) and Resolver asks the device afterwards.
#include "core/Currency.h"
#include "core/Database.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace sat::dznCFe { class TCFe; }

namespace fiscal {

using core::Currency;
class AutorizarCFe;
struct RetornoCFe;

// Rounds to the given decimals, halves away from zero.
Currency Arredondar(Currency valor, int casas);

// The sale left for the device with no usable answer: its outcome is unknown.
class SemRespostaSAT : public std::runtime_error {
public:
    SemRespostaSAT(const QString &texto, int sessao)
        : std::runtime_error(texto.toStdString()), texto(texto), sessao(sessao)
    {
    }
    QString texto;
    int sessao;
};

// An authorised CF-e (or an accepted cancellation) its sale could not be given even on a fresh connection:
// pending under its session, as a lost answer is.
class CFeNaoGravado : public SemRespostaSAT {
public:
    using SemRespostaSAT::SemRespostaSAT;
};

// The pending key of a sale sent to the device whose outcome the sale does not hold yet, and the session it
// names (0 when it is none).
QString chavePendenteSAT(int sessao);
int sessaoPendenteSAT(const QString &chave);
// The same for the cancellation of a sale's CF-e; the next cancellation of the sale settles it.
QString chaveCancelamentoPendenteSAT(int sessao);
int sessaoCancelamentoPendenteSAT(const QString &chave);

class GerarCFe {
public:
    explicit GerarCFe(core::Connection &c);

    bool Autorizar(int Ven_001, int Emp_001, bool viaMonitor);
    // An accepted cancellation the sale could not be given even on a fresh connection raises (its session stays on
    // the sale): cancelling the sale again asks the device for that session and writes it.
    bool Cancelar(int Ven_001, int Emp_001, bool viaMonitor);
    // A sale whose outcome the sale does not hold: asks the device for its last fiscal session, and for the
    // session itself when the last one is another, and records that CF-e when it is this sale's (same session
    // and total). False when the device did not issue it; raises SemRespostaSAT when the device does not tell.
    bool Resolver(int Ven_001, int Emp_001, int sessao);

    // The ICMS value of an item: for "00", "20", "90" and "101" the rate on the subtotal (the base reduced
    // to four decimals for "20" and "90"), at least 0.01 when positive, to two decimals halves away from
    // zero; any other code gives 0.
    static Currency CalcularICMS(const QString &codigo, Currency aliquota, Currency subtotal, Currency reducaoBase);

    int iVen_001 = 0;
    int iEmp_001 = 0;
    QString mensagem;
    int codigoRet = 0;
    QString chave; // the key of the CF-e once authorised

private:
    struct Cabecalho {
        QString Ambiente;
        int NumCaixa = 1;
        QString CpfCnpjCliente, Cliente, CpfCnpjLoja, InscEst, InscMun;
        int Regime = 0;
        QString logradouro, numero, complemento, bairro, municipio, estado;
        Currency Descto, Acresc, total_venda;
        Currency total_cfe; // the amount the device gives the CF-e of this closing
        int ENC_001 = 0;
        int pendente = 0; // session of a sale sent with no answer
    };
    struct LinhaProduto {
        int nItem = 0;
        int Modalidade = 0;
        Currency RedBc, RedBcSt;
    };
    struct LinhaPagamento {
        int nPagto = 0;
        int formaPagto = 0;
    };

    void ObterDadosVenda(AutorizarCFe &req);
    void lerLinhas();
    // The sale already holds a live fiscal document: the answer to give, without calling the device.
    std::optional<bool> jaEmitida(bool viaMonitor);
    bool resolverPendente(int sessao, bool viaMonitor);
    // The authorised CF-e on the sale (and the queue's reply) in one transaction, run again on a fresh connection;
    // raises CFeNaoGravado when it still cannot be written.
    void registrarAutorizacao(const RetornoCFe &r, bool viaMonitor);
    void imprimirExtrato(AutorizarCFe &req);
    // One statement on the sale (raises): the session and serial, the key, moment and number when a key is
    // given, the cancellation key when one is given, the sale's pending key cleared.
    void AtualizarSituacaoCFe(const QString &sessao, const QString &serie, const QString &Chave, const QDateTime &emissao,
                              int numeroCupom, const QString &ChaveCanc);
    void gravarDadosVenda(const sat::dznCFe::TCFe &cfe, bool normal);
    void gravarMonitor(int venda_id, const QString &terminal, const QString &sessao, const QString &resposta);
    bool AtualizarMonitor(int venda_id, const QString &terminal, const QString &sessao, const QString &resposta);
    void marcarPendente(int sessao);
    // The sale's pending key, written before a request leaves (raises) and cleared once nothing is left to find
    // (never raises: a key that stays is resolved as not issued).
    void gravarPendente(const QString &chave);
    void limparPendente(const QString &chave);
    void gravarCancelamento(const RetornoCFe &r);

    core::Connection &m_c;
    Cabecalho m_cab;
    std::vector<LinhaProduto> m_produtos;
    std::vector<LinhaPagamento> m_pagamentos;
    core::Result m_rProdutos;
    core::Result m_rPagamentos;
};

} // namespace fiscal
