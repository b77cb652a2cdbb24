/*
 * Turns a typed table or comanda number into a usable sale, and decides how a sale is opened,
 * reopened, released or cancelled and which actions its status allows. entraMesaComanda is the
 * main path: it looks for an open sale, acts on its status or opens a new one, reads the row again
 * and settles an interrupted closing before handing the sale over. The functions keep no state of
 * their own; connection, session, settings and dialogs arrive in ContextoMesa. Terminals are
 * coordinated in the database, through a lock and conditions repeated in the SQL.
 */
#include "tables/RegrasMesa.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Funcao_DB.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/ServicosMenu.h"
#include "core/SessaoOperacao.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesVenda.h"
#include "settings_print/ChavesConfiguracao.h"
#include "tables/FechamentoVenda.h"
#include "tables/VendaMesa.h"

namespace tables {

using core::Abort;
using core::Connection;
using core::MsgButtons;
using core::MsgIcon;
using core::MsgResult;
using core::Params;
using core::Result;
namespace chaves = settings_print::chaves;

// A kind that ehComanda does not accept falls to the table setting, here and in the two methods
// below.
bool ConfiguracaoMesa::exigeGarcom(const QString &tipo) const
{
    return ehComanda(tipo) ? exigeGarcomComanda : exigeGarcomMesa;
}

bool ConfiguracaoMesa::exigeSenhaReabertura(const QString &tipo) const
{
    return ehComanda(tipo) ? exigeSenhaReaberturaComanda : exigeSenhaReaberturaMesa;
}

bool ConfiguracaoMesa::exigeSenhaCancelamento(const QString &tipo) const
{
    return ehComanda(tipo) ? exigeSenhaCancelamentoComanda : exigeSenhaCancelamentoMesa;
}

// The settings are copied into a plain struct that ContextoMesa holds by value, so a setting
// changed later reaches the rules only when the context is filled again.
ConfiguracaoMesa lerConfiguracaoMesa()
{
    ConfiguracaoMesa c;
    c.exigeGarcomMesa = chaves::CKEXIGIRGARCOMLANCARITEM.ler();
    c.exigeGarcomComanda = chaves::CKEXIGIRGARCOMLANCARITEMCOMANDA.ler();
    c.exigeNomeAbrirMesa = chaves::CKEXIGIRNOMEMESA.ler();
    c.exigeSenhaReaberturaMesa = chaves::CKEXIGIRSENHAREABRIRMESA.ler();
    c.exigeSenhaReaberturaComanda = chaves::CKEXIGIRSENHAREABRIRCOMANDA.ler();
    c.exigeSenhaCancelamentoMesa = chaves::CKEXIGIRSENHACANCELAMENTOITENS.ler();
    c.exigeSenhaCancelamentoComanda = chaves::CKEXIGIRSENHACANCELAMENTOITENSCOMANDA.ler();
    c.imprimirCupomCancelamento = chaves::CKIMPRIMIRCUPOMCANCELAMENTOCOMANDA.ler();
    return c;
}

FaixaComanda lerFaixaComanda(Connection &c, int id_empresa)
{
    const Result r = c.exec(QStringLiteral("select coalesce(numero_comanda_inicio, 0), coalesce(numero_comanda_fim, 0) "
                                           "from empresas where emp_001 = :emp"),
                            Params{{QStringLiteral("emp"), id_empresa}});
    // Without a company row the range is 0 to 0, as with null columns, and contem then refuses
    // every number but 0. With 1 to 200 stored, 200 is accepted and 201 refused.
    if (r.isEmpty())
        return {};
    return {r.field(0, 0).asInt(), r.field(0, 1).asInt()};
}

namespace {

void informa(ContextoMesa &ctx, const QString &texto, const QString &titulo)
{
    ctx.dialogos.message({texto, titulo, MsgIcon::Information, MsgButtons::Ok, MsgResult::Ok});
}

bool confirma(ContextoMesa &ctx, const QString &texto, const QString &titulo)
{
    return ctx.dialogos.message({texto, titulo, MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes}) == MsgResult::Yes;
}

QString tipoNormalizado(const QString &tipo)
{
    // Reduces the screen's kind to one of two constants, so the lock key, the queries and the
    // comparisons that follow agree on its value.
    return ehComanda(tipo) ? tipo_venda::Comanda : tipo_venda::Mesa;
}

// The user who grants the right: the logged user when they hold it and no password is demanded, else the
// supervisor who confirmed. Nothing when the password was not confirmed.
std::optional<int> usuarioAutorizado(ContextoMesa &ctx, const char *coluna, bool sempreSenha)
{
    const core::Permissao permissao(coluna);
    // With sempreSenha the logged user's own right is not looked up, so a confirmation is asked
    // even from someone who holds it.
    if (!sempreSenha && core::TemPermissao(ctx.c, permissao, ctx.sessao.iUsuario))
        return ctx.sessao.iUsuario;
    // A confirmation set by the map replaces the password dialog entirely; its empty answer passes
    // through as a refusal.
    if (ctx.confirmaPermissao)
        return ctx.confirmaPermissao(permissao);
    int id = 0;
    if (!core::ConfirmacaoSenha(permissao.coluna(), id))
        return std::nullopt;
    return id;
}

} // namespace

// ---- entering a number ----

std::optional<ResultadoEntrada> entraMesaComanda(ContextoMesa &ctx, const QString &texto, const QString &tipoTela,
                                                 const OpcoesEntrada &op)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const int emp = ctx.sessao.iEmp;
    ResultadoEntrada res;
    res.tipo = tipoNormalizado(tipoTela);
    bool ok = false;
    res.numero = t.toInt(&ok);
    // toInt fails on letters and also on numbers beyond the int range, so both end in the same
    // message.
    if (!ok) {
        informa(ctx, QStringLiteral("Mesa inexistente!"), ctx.tituloMapa);
        throw Abort();
    }

    // The waiter is identified before any lookup, so an unconfirmed password leaves no sale opened
    // or changed. The id taken here also becomes the opening user of a new sale.
    if (op.senhaGarcom && ctx.cfg.exigeGarcom(res.tipo)) {
        const std::optional<int> garcom = usuarioAutorizado(ctx, "b_funcao_garcom", true);
        if (!garcom)
            throw Abort();
        res.id_garcom = *garcom;
        res.garcomNaEntrada = true;
    }
    const int usuarioAbertura = res.garcomNaEntrada ? res.id_garcom : ctx.sessao.iUsuario;

    std::optional<ResultadoAbertura> abertura;
    if (const std::optional<LinhaVendaAberta> linha = buscaVendaAberta(ctx.c, emp, res.numero, res.tipo)) {
        switch (linha->status) {
        case situacao::Aberta:
            break;
        case situacao::Ativa:
            if (op.perguntaAbertura && !confirma(ctx, QStringLiteral("A mesa ainda não foi aberta, gostaria de abri-la?"), ctx.tituloMapa))
                throw Abort();
            abertura = abreVenda(ctx, res.tipo, res.numero, linha->id_mesa, linha->status, usuarioAbertura);
            break;
        case situacao::Reservada:
            // No question is asked here because abreVenda has its own for a reserved table.
            abertura = abreVenda(ctx, res.tipo, res.numero, linha->id_mesa, linha->status, usuarioAbertura);
            break;
        case situacao::AguardandoLiberacao:
            if (!op.liberaAguardando) {
                reabreVenda(ctx, *linha);
                break;
            }
            // A release yields no sale to enter, so the entry ends with Abort even when the
            // release succeeded.
            liberaVenda(ctx, *linha);
            throw Abort();
        default:
            reabreVenda(ctx, *linha);
            break;
        }
    } else if (res.tipo == tipo_venda::Mesa) {
        // The typed number is mes_003, while the sale stores mes_001, so it is translated here. If
        // table number 12 has id 57, abreVenda receives 57.
        const Result mesa = ctx.c.exec(QStringLiteral("select mes_001 from mesa where mes_003 = :numero and emp_001 = :emp and sit_001 = 4"),
                                       Params{{QStringLiteral("numero"), res.numero}, {QStringLiteral("emp"), emp}});
        if (mesa.isEmpty()) {
            informa(ctx, QStringLiteral("Mesa inexistente!"), ctx.tituloMapa);
            throw Abort();
        }
        abertura = abreVenda(ctx, res.tipo, 0, mesa.field(0, 0).asInt(), situacao::Ativa, usuarioAbertura);
    } else {
        // For a comanda no table row is consulted; the number only has to lie within the company's
        // range, both ends included.
        if (!ctx.faixa.contem(res.numero)) {
            informa(ctx, QStringLiteral("Comanda inexistente!"), ctx.tituloMapa);
            throw Abort();
        }
        abertura = abreVenda(ctx, res.tipo, res.numero, 0, situacao::Ativa, usuarioAbertura);
    }

    // Opening or reopening may have changed the status and the sale id, so the row is read again
    // rather than reusing the one found above. The entry ends if no sale is there by now.
    const std::optional<LinhaVendaAberta> atual = buscaVendaAberta(ctx.c, emp, res.numero, res.tipo);
    if (!atual || !atual->temVenda())
        throw Abort();
    // A closing left between its steps is finished or undone before the sale is used again.
    switch (recuperaFechamento(ctx.c, core::Sessao{emp, ctx.sessao.iUsuario}, core::emissorFiscal(), ctx.dialogos, emp, atual->id_venda,
                               settings_print::chaves::CKCLUBEPONTOS.ler())) {
    // Entry goes on only when there was no closing to recover or it was undone; the other outcomes
    // end it without returning the sale.
    case Recuperacao::Nenhuma:
    case Recuperacao::Desfeita:
        break;
    case Recuperacao::EmOutroTerminal:
    case Recuperacao::Pendente:
    case Recuperacao::Concluida:
        throw Abort();
    }
    res.linha = *atual;
    res.id_venda = atual->id_venda;
    // When another terminal opened the sale first, nova is false: the sale is entered as an
    // existing one and no title is asked for.
    res.vendaAberta = abertura && abertura->nova;
    res.pedeTitulo = abertura && abertura->pedeTitulo;
    return res;
}

// ---- opening ----

void travaMesaComanda(Connection &c, int id_empresa, const QString &tipo, int numero)
{
    // The call waits until the lock is granted, and PostgreSQL releases it at commit or rollback.
    // The caller must therefore already be in a transaction; outside one the lock would end with
    // this statement and protect nothing. Table id 12 of company 1 gives the key
    // venda_aberta|1|M|12. Code that locks the same table or comanda has to build exactly this
    // text, and for a table it must pass the id, not the number shown to the user.
    c.exec(QStringLiteral("select pg_advisory_xact_lock(hashtextextended(:chave, 0))"),
           Params{{QStringLiteral("chave"),
                   QStringLiteral("venda_aberta|%1|%2|%3").arg(id_empresa).arg(tipoNormalizado(tipo)).arg(numero)}});
}

Abertura insereVendaMesa(Connection &c, const DadosAbertura &d)
{
    const QString tipo = tipoNormalizado(d.tipo);
    const bool comanda = tipo == tipo_venda::Comanda;
    // The column that does not belong to the kind is bound as null. In SQL a comparison with null
    // is never true, so in the check below comanda 45 can match only through ven_026, and the
    // insert leaves ven_025 empty.
    const QVariant mesa = comanda ? QVariant() : QVariant(d.id_mesa);
    const QVariant numeroComanda = comanda ? QVariant(d.comanda) : QVariant();
    Abertura a;
    c.transaction([&] {
        // Held until the end of the transaction: a second terminal opening the same table or comanda waits
        // here and then finds the sale this one inserted.
        travaMesaComanda(c, d.id_empresa, tipo, comanda ? d.comanda : d.id_mesa);
        // This check has to follow the lock. Run before it, two terminals could both find nothing
        // and both insert a sale. Besides the listed statuses it counts status 1 while ven_015 is
        // 1, so a closed sale still awaiting release keeps the table or comanda occupied.
        const Result ativa = c.exec(
            QStringLiteral("select ven_001 from venda where emp_001 = :emp and ven_024 = :tipo "
                           "and (ven_025 = :mesa or ven_026 = :comanda) "
                           "and (sit_001 in (8, 15, 19, 21) or (sit_001 = 1 and ven_015 = 1)) order by ven_001 limit 1"),
            Params{{QStringLiteral("emp"), d.id_empresa},
                   {QStringLiteral("tipo"), tipo},
                   {QStringLiteral("mesa"), mesa},
                   {QStringLiteral("comanda"), numeroComanda}});
        if (!ativa.isEmpty()) {
            // The return leaves only the lambda: the transaction ends with nothing written, and
            // the sale found goes back through a.
            a = {ativa.field(0, 0).asInt(), false};
            return;
        }
        const int id = core::NovoId(c, QStringLiteral("venda"), QStringLiteral("ven_001"), d.id_empresa, QStringLiteral("emp_001"));
        // The new id fills both ven_001 and ven_029. Zero means none for the register and the
        // waiter, so both are stored as null in that case, and the number of people is raised to
        // at least 1.
        c.exec(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_002, dat_001_1, ven_004, ven_025, ven_026, "
                              "cli_001, sit_001, usu_001_1, ven_024, ven_023, id_caixa_abertura, terminal_abertura, nro_pessoas, "
                              "nro_couvert_m, nro_couvert_f, id_garcom_abertura) "
                              "values (:id, :id, :emp, 0, localtimestamp, localtimestamp, :mesa, :comanda, "
                              "0, 8, :usuario, :tipo, 'N', :caixa, :terminal, :pessoas, :couvert_m, :couvert_f, :garcom)"),
               Params{{QStringLiteral("id"), id},
                      {QStringLiteral("emp"), d.id_empresa},
                      {QStringLiteral("mesa"), mesa},
                      {QStringLiteral("comanda"), numeroComanda},
                      {QStringLiteral("usuario"), d.id_usuario},
                      {QStringLiteral("tipo"), tipo},
                      {QStringLiteral("caixa"), d.id_caixa != 0 ? QVariant(d.id_caixa) : QVariant()},
                      {QStringLiteral("terminal"), d.terminal},
                      {QStringLiteral("pessoas"), qMax(1, d.pessoas.nro_pessoas)},
                      {QStringLiteral("couvert_m"), d.pessoas.nro_couvert_m},
                      {QStringLiteral("couvert_f"), d.pessoas.nro_couvert_f},
                      {QStringLiteral("garcom"), d.pessoas.id_garcom_abertura > 0 ? QVariant(d.pessoas.id_garcom_abertura) : QVariant()}});
        // Sharing the transaction with the insert keeps the table's status and the sale in step:
        // neither is stored without the other. Status 4 is also what entraMesaComanda requires
        // when it looks up a table that has no sale.
        if (!comanda)
            c.exec(QStringLiteral("update mesa set sit_001 = 4, nome_reserva = null, telefone_reserva = null, "
                                  "data_reserva = null, hora_reserva = null where mes_001 = :mesa and emp_001 = :emp"),
                   Params{{QStringLiteral("mesa"), d.id_mesa}, {QStringLiteral("emp"), d.id_empresa}});
        a = {id, true};
    });
    return a;
}

ResultadoAbertura abreVenda(ContextoMesa &ctx, const QString &tipoTela, int comanda, int id_mesa, int status,
                            int id_usuario_abertura, const PessoasAbertura &pessoas)
{
    // The status passed in matters only for the reservation question, which comes before anything
    // is written. Whether a sale is already active is decided by insereVendaMesa under its lock,
    // not by this argument.
    const QString tipo = tipoNormalizado(tipoTela);
    if (tipo == tipo_venda::Mesa && status == situacao::Reservada
        && !confirma(ctx, QStringLiteral("A mesa está reservada, gostaria de abrir mesmo assim?"), QStringLiteral("Atenção")))
        throw Abort();

    DadosAbertura d;
    d.id_empresa = ctx.sessao.iEmp;
    d.tipo = tipo;
    d.id_mesa = tipo == tipo_venda::Mesa ? id_mesa : 0;
    d.comanda = tipo == tipo_venda::Comanda ? comanda : 0;
    d.id_usuario = id_usuario_abertura;
    d.id_caixa = ctx.sessao.iIDCaixa;
    d.terminal = core::NomeDoTerminal();
    d.pessoas = pessoas;
    const Abertura a = insereVendaMesa(ctx.c, d);
    // Finding an active sale is not an error: its id is returned so the caller can go on with it,
    // but without the title request, which belongs to new sales.
    if (!a.nova) {
        informa(ctx, QStringLiteral("Impossível abrir a venda. A venda já encontra-se ativa!"), QStringLiteral("Atenção"));
        return {a.id_venda, false, false};
    }
    return {a.id_venda, true, ctx.cfg.exigeNomeAbrirMesa};
}

// ---- reopening, releasing, cancelling ----

bool reabreVenda(ContextoMesa &ctx, const LinhaVendaAberta &linha)
{
    // Other statuses leave before any question, so entraMesaComanda can call this for whatever
    // status it does not handle itself.
    if (linha.status != situacao::ContaImpressa)
        return false;
    const QString nome = nomeTipo(linha.tipo_venda);
    if (!confirma(ctx, QStringLiteral("A %1 encontra-se fechada, deseja reabrir a %1 selecionada?").arg(nome),
                  QStringLiteral("Atenção")))
        throw Abort();
    if (!usuarioAutorizado(ctx, "b_reabrir_mesa_comanda", ctx.cfg.exigeSenhaReabertura(linha.tipo_venda)))
        return false;
    // The status is tested again in the update because the row was read before the dialogs. If
    // another terminal has moved the sale away from 21 meanwhile, no row changes and the result is
    // false.
    const Result r = ctx.c.exec(QStringLiteral("update venda set sit_001 = 8 where emp_001 = :emp and ven_001 = :venda and sit_001 = 21"),
                                Params{{QStringLiteral("emp"), ctx.sessao.iEmp}, {QStringLiteral("venda"), linha.id_venda}});
    return r.rowsAffected() > 0;
}

void liberaVenda(ContextoMesa &ctx, const LinhaVendaAberta &linha)
{
    if (!confirma(ctx, QStringLiteral("Deseja liberar esta %1?").arg(nomeTipo(linha.tipo_venda)), QStringLiteral("Confirmação")))
        throw Abort();
    // Only ven_015 changes; the sale keeps its status. With it at 0, a sale in status 1 no longer
    // meets the active check in insereVendaMesa, so a new one can be opened. The status is not
    // tested here, so the caller must pass a sale that awaits release.
    ctx.c.exec(QStringLiteral("update venda set ven_015 = 0 where emp_001 = :emp and ven_001 = :venda"),
               Params{{QStringLiteral("emp"), ctx.sessao.iEmp}, {QStringLiteral("venda"), linha.id_venda}});
}

ResultadoCancelamento cancelaVenda(ContextoMesa &ctx, const LinhaVendaAberta &linha)
{
    if (linha.status != situacao::Aberta && linha.status != situacao::ContaImpressa)
        return {};
    const int emp = ctx.sessao.iEmp;
    // The advance payment check comes before the question and both ways of cancelling, so a sale
    // with such a payment is neither deleted nor cancelled here.
    if (temPagamentoAntecipado(ctx.c, emp, linha.id_venda)) {
        informa(ctx, QStringLiteral("A venda não pode ser cancelada pois já recebeu pagamento!"), QStringLiteral("Atenção"));
        return {};
    }
    if (!confirma(ctx, QStringLiteral("Deseja cancelar esta %1?").arg(ctx.nomeCancelamento), QStringLiteral("Atenção")))
        return {};

    if (!temItens(ctx.c, emp, linha.id_venda)) {
        // The item check is repeated in the delete itself, so an item inserted meanwhile by another terminal
        // sends the sale through the cancellation below.
        const Result r = ctx.c.exec(
            QStringLiteral("delete from venda where emp_001 = :emp and ven_001 = :venda and not exists "
                           "(select 1 from vendaitem i where i.emp_001 = venda.emp_001 and i.ven_001 = venda.ven_001)"),
            Params{{QStringLiteral("emp"), emp}, {QStringLiteral("venda"), linha.id_venda}});
        // Zero rows means the sale gained an item or is already gone; control then falls through
        // to the full cancellation instead of reporting success.
        if (r.rowsAffected() > 0) {
            informa(ctx, QStringLiteral("Venda cancelada com sucesso!"), QStringLiteral("Atenção"));
            return {Cancelamento::Excluida, false};
        }
    }

    // Reached only when the sale was not deleted above, so the right is asked for only in the full
    // cancellation. The user returned may be the supervisor, and is recorded in cv, while the
    // session passed to CancelaVenda keeps the logged user.
    const std::optional<int> usuario =
        usuarioAutorizado(ctx, "b_cancelamento_mesa", ctx.cfg.exigeSenhaCancelamento(linha.tipo_venda));
    if (!usuario)
        return {};
    core::CancelamentoVenda cv;
    cv.id_venda = linha.id_venda;
    cv.id_usuario = *usuario;
    cv.estorna_caixa = true;
    cv.estorna_estoque = true;
    cv.estorna_fiado = true;
    // A false result is reported as Nenhum, so the map does not print a cancellation that did not
    // take place.
    if (!core::CancelaVenda(ctx.c, core::Sessao{emp, ctx.sessao.iUsuario}, cv))
        return {};
    return {Cancelamento::Cancelada, ctx.cfg.imprimirCupomCancelamento};
}

// ---- action rules by status ----

namespace {

// One row of a rule table: the statuses it covers and one cell per action ('1' enabled, '0' disabled,
// '-' kept; 'T' enabled for a table only, 'I' enabled when the sale has active items).
struct LinhaRegra {
    // A row for a single status repeats it in both places.
    int status[2];
    const char *celulas;
};

constexpr int SemLinhas = -1;
// Neither value is looked up as a real status: -1 replaces a missing one, and the Outra row is
// reached as the fallback, by its position.
constexpr int Outra = -2;

// The table map.
constexpr LinhaRegra RegrasMapa[] = {
    {{SemLinhas, SemLinhas}, "000000000000"},
    {{situacao::Ativa, situacao::Reservada}, "111000001000"},
    {{situacao::Aberta, situacao::Aberta}, "011T11011110"},
    {{situacao::ContaImpressa, situacao::ContaImpressa}, "011000110100"},
    {{situacao::AguardandoLiberacao, situacao::AguardandoLiberacao}, "000000000001"},
    {{Outra, Outra}, "------------"},
};

// The item entry screen.
constexpr LinhaRegra RegrasLancamento[] = {
    {{SemLinhas, SemLinhas}, "0000000000"},
    {{situacao::Ativa, situacao::Reservada}, "1000000010"},
    {{situacao::Aberta, situacao::Aberta}, "1111111I11"},
    {{situacao::ContaImpressa, situacao::ContaImpressa}, "1000010000"},
    {{situacao::AguardandoLiberacao, situacao::AguardandoLiberacao}, "0000000000"},
    {{Outra, Outra}, "----------"},
};

// N is the number of actions and must equal the length of each celulas string, whose positions
// follow the action enum. The compiler does not check this, so a new action needs a cell in every
// row as well as a new count; a shorter string would be read past its end.
template <std::size_t N, std::size_t L>
std::array<EstadoAcao, N> aplicaTabela(const LinhaRegra (&tabela)[L], std::optional<int> status, bool mesa, bool temItensAtivos)
{
    const int s = status ? *status : SemLinhas;
    // The search starts from the last row as its default, so the Outra row must stay last in each
    // table.
    const LinhaRegra *linha = &tabela[L - 1];
    for (const LinhaRegra &l : tabela)
        if (l.status[0] == s || l.status[1] == s) {
            linha = &l;
            break;
        }
    std::array<EstadoAcao, N> estados{};
    for (std::size_t i = 0; i < N; ++i) {
        const char c = linha->celulas[i];
        // In the map's open row, 011T11011110, the fourth cell is T: Transferir is enabled for a
        // table and disabled for a comanda.
        const bool habilitada = c == '1' || (c == 'T' && mesa) || (c == 'I' && temItensAtivos);
        estados[i] = c == '-' ? EstadoAcao::Mantida : habilitada ? EstadoAcao::Habilitada : EstadoAcao::Desabilitada;
    }
    return estados;
}

} // namespace

EstadosMapa regrasMapa(std::optional<int> status, const QString &tipo)
{
    const bool mesa = !ehComanda(tipo);
    EstadosMapa e = aplicaTabela<NumAcoesMapa>(RegrasMapa, status, mesa, false);
    // This overrides the table's cell, even a kept one: for a comanda in a status without a row,
    // Reservar is disabled while the other actions stay as they were.
    if (!mesa)
        e[int(AcaoMapa::Reservar)] = EstadoAcao::Desabilitada;
    return e;
}

EstadosLancamento regrasLancamento(std::optional<int> status, bool temItensAtivos)
{
    // The item entry table has no T cell, so the fixed true for the kind changes nothing; adding
    // one would require passing the real kind.
    return aplicaTabela<NumAcoesLancamento>(RegrasLancamento, status, true, temItensAtivos);
}

} // namespace tables
