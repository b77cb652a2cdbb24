#pragma once
// Opening a table or comanda and the table status rules: entering a number, opening, reopening, releasing
// and cancelling a sale, and which actions each status allows. Plain functions over the connection, the
// session record and the dialog service; each map calls them and shows the outcome.
#include "tables/VendasAbertas.h"

#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

namespace core {
class Connection;
class DialogService;
class Permissao;
struct Projeto;
} // namespace core

namespace tables {

// Terminal settings the rules read (boolean, default false).
struct ConfiguracaoMesa {
    bool exigeGarcomMesa = false;                 // CKEXIGIRGARCOMLANCARITEM
    bool exigeGarcomComanda = false;              // CKEXIGIRGARCOMLANCARITEMCOMANDA
    bool exigeNomeAbrirMesa = false;              // CKEXIGIRNOMEMESA
    bool exigeSenhaReaberturaMesa = false;        // CKEXIGIRSENHAREABRIRMESA
    bool exigeSenhaReaberturaComanda = false;     // CKEXIGIRSENHAREABRIRCOMANDA
    bool exigeSenhaCancelamentoMesa = false;      // CKEXIGIRSENHACANCELAMENTOITENS
    bool exigeSenhaCancelamentoComanda = false;   // CKEXIGIRSENHACANCELAMENTOITENSCOMANDA
    bool imprimirCupomCancelamento = false;       // CKIMPRIMIRCUPOMCANCELAMENTOCOMANDA

    bool exigeGarcom(const QString &tipo) const;
    bool exigeSenhaReabertura(const QString &tipo) const;
    bool exigeSenhaCancelamento(const QString &tipo) const;
};
// Reads the terminal settings.
ConfiguracaoMesa lerConfiguracaoMesa();

// The company's comanda numbers (`empresas.numero_comanda_inicio` .. `numero_comanda_fim`; null is 0).
struct FaixaComanda {
    int inicio = 0, fim = 0;
    bool contem(int numero) const { return numero >= inicio && numero <= fim; }
};
FaixaComanda lerFaixaComanda(core::Connection &c, int id_empresa);

// What the rules work with: the map's connection, session, dialog service, settings, comanda range and
// caption (the title of the entry's messages).
struct ContextoMesa {
    core::Connection &c;
    const core::Projeto &sessao;
    core::DialogService &dialogos;
    ConfiguracaoMesa cfg;
    FaixaComanda faixa;
    QString tituloMapa;
    // Who confirms a right the logged user lacks (or one always asked): the user's id, nothing when not
    // confirmed. Unset: the supervisor password dialog. The touch map sets its own user dialog.
    std::function<std::optional<int>(const core::Permissao &)> confirmaPermissao = {};
    QString nomeCancelamento = QStringLiteral("mesa"); // "Deseja cancelar esta <nome>?"
};

// ---- entering a number ----

struct ResultadoEntrada {
    int id_venda = 0;           // the sale the item entry screen opens on
    int numero = 0;
    QString tipo;               // 'M' or 'C'
    LinhaVendaAberta linha;     // the map's row of the sale (labels of the entry screen)
    int id_garcom = 0;          // the waiter taken at entry, 0 when the kind takes none
    bool garcomNaEntrada = false;
    bool vendaAberta = false;   // a new sale was opened on the way
    bool pedeTitulo = false;    // the rename dialog opens at once on the new sale (CKEXIGIRNOMEMESA)
};

// The number typed on the map for the kind ('M' or 'C'): finds the open sale, opens one, or routes to
// reopening or releasing. Nothing for an empty text. An abandoned entry (refusal shown, question answered
// No, password not confirmed, released table) throws core::Abort.
// What the map asks on the way: the waiter's password of the kind, the question before opening a free
// table, and the release of a closed sale awaiting it (off: reopening runs, which acts only on 21).
struct OpcoesEntrada {
    bool senhaGarcom = true;
    bool perguntaAbertura = true;
    bool liberaAguardando = true;
};
std::optional<ResultadoEntrada> entraMesaComanda(ContextoMesa &ctx, const QString &texto, const QString &tipo,
                                                 const OpcoesEntrada &op = {});

// ---- opening ----

// The people of a new sale as the touch opening gives them.
struct PessoasAbertura {
    int nro_pessoas = 1;
    int nro_couvert_m = 0, nro_couvert_f = 0;
    int id_garcom_abertura = 0; // the waiter who opened it (0: none)
};

struct DadosAbertura {
    int id_empresa = 0;
    QString tipo;               // 'M' or 'C'
    int id_mesa = 0;            // table id (kind 'M')
    int comanda = 0;            // comanda number (kind 'C')
    int id_usuario = 0;         // who opens it: the waiter taken at entry, else the logged user
    int id_caixa = 0;           // the user's open cash register (0: none)
    QString terminal;           // this terminal's name
    PessoasAbertura pessoas;
    int id_garcom_abertura = 0; // the waiter who opened it (0: none)
};
struct Abertura {
    int id_venda = 0;
    bool nova = false;          // false: an active sale of that table or comanda already existed
};
// Takes, until the end of the open transaction, the lock on a table (kind 'M', its id) or comanda (kind 'C',
// its number) of the company that opening, moving and joining share.
void travaMesaComanda(core::Connection &c, int id_empresa, const QString &tipo, int numero);

// One transaction under a lock on company, kind and number: the check for an active sale, the insert of
// `venda` (`ven_001` = `ven_029` = the company's highest plus one) and, for a table, its status and
// reservation reset. Two terminals opening the same table or comanda get one sale; the second gets it
// back with `nova` false. Writes nothing else and shows nothing.
Abertura insereVendaMesa(core::Connection &c, const DadosAbertura &d);

struct ResultadoAbertura {
    int id_venda = 0;
    bool nova = false;
    bool pedeTitulo = false;    // CKEXIGIRNOMEMESA: the caller opens the rename dialog on the new sale
};
// Opens a sale on a table (kind 'M', its id) or comanda (kind 'C', its number). A reserved table (status 19)
// asks first (any answer but Yes: core::Abort). An active sale of the same table or comanda is reported
// ("Impossível abrir a venda. A venda já encontra-se ativa!") and returned.
ResultadoAbertura abreVenda(ContextoMesa &ctx, const QString &tipo, int comanda, int id_mesa, int status,
                            int id_usuario_abertura, const PessoasAbertura &pessoas = {});

// ---- reopening, releasing, cancelling ----

// Reopens an account-printed sale (21 -> 8) after the question and, when required, the supervisor password.
// False (nothing changed) for any other status or an unconfirmed password; No throws core::Abort.
bool reabreVenda(ContextoMesa &ctx, const LinhaVendaAberta &linha);

// Releases a closed sale awaiting release (`ven_015` 0) after the question; any answer but Yes throws
// core::Abort. The table or comanda is free afterwards.
void liberaVenda(ContextoMesa &ctx, const LinhaVendaAberta &linha);

enum class Cancelamento {
    Nenhum,     // refused or not confirmed: nothing changed
    Cancelada,  // cancelled through core::CancelaVenda (status 2)
    Excluida,   // a sale without any item row: deleted
};
struct ResultadoCancelamento {
    Cancelamento resultado = Cancelamento::Nenhum;
    bool imprimirCancelamento = false; // the map makes the cancellation print (CKIMPRIMIRCUPOMCANCELAMENTOCOMANDA)
};
// Cancels an open or account-printed sale: refused with an active advance payment; asks; a sale with items
// goes through CancelaVenda with the three reversals, by the logged user or the supervisor who confirmed.
ResultadoCancelamento cancelaVenda(ContextoMesa &ctx, const LinhaVendaAberta &linha);

// ---- action rules by status ----

enum class EstadoAcao : char { Desabilitada, Habilitada, Mantida };

// The table map's actions, in the order of its rule table.
enum class AcaoMapa { Abertura, PreFechamento, Fechar, Transferir, Juntar, PagamentoParcial, Reabrir, Cancelar,
                      Reservar, AlterarTitulo, Clientes, Liberar };
constexpr int NumAcoesMapa = 12;
using EstadosMapa = std::array<EstadoAcao, NumAcoesMapa>;
// The row's status (nothing when the map has no rows) and kind.
EstadosMapa regrasMapa(std::optional<int> status, const QString &tipo);

// The item entry screen's actions, in the order of its rule table.
enum class AcaoLancamento { PreFechamentoFechar, ReimprimirProdutos, Transferir, Juntar, PagamentoParcial,
                            CancelarMesa, InserirItem, AcoesItem, Reservar, InserirFracionado };
constexpr int NumAcoesLancamento = 10;
using EstadosLancamento = std::array<EstadoAcao, NumAcoesLancamento>;
EstadosLancamento regrasLancamento(std::optional<int> status, bool temItensAtivos);

// Applies the states to a screen's actions: the function is called for every action that is not kept.
template <std::size_t N>
void aplicaEstados(const std::array<EstadoAcao, N> &estados, const std::function<void(int acao, bool habilitada)> &f)
{
    for (std::size_t i = 0; i < N; ++i)
        if (estados[i] != EstadoAcao::Mantida)
            f(int(i), estados[i] == EstadoAcao::Habilitada);
}

} // namespace tables
