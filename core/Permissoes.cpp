/*
 * Decides whether the current action may go on, and abandons it by throwing Abort when it may not.
 * The logged user and the open cash register come from RecProj(), while permission flags are read
 * from the database on each check. When the logged user's own flag is not enough or not wanted,
 * control passes to the password dialog, and the id of whoever confirmed goes back to the caller.
 */
#include "core/Permissoes.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uConfirmacaoSenha.h"

#include <QSet>

#include <stdexcept>

namespace core {

namespace {

// The column name is placed in the text of a select, where it cannot be a parameter, so this list
// is what keeps other text out of the SQL. A new permission column must be added here in lower
// case before a Permissao can be built for it.
const QSet<QString> &colunas()
{
    static const QSet<QString> c{
        QStringLiteral("b_acesso_venda_mesa"), QStringLiteral("b_acesso_venda_comanda"),
        QStringLiteral("b_acesso_venda_balcao"), QStringLiteral("b_acesso_venda_pdv"),
        QStringLiteral("b_acesso_venda_touch"), QStringLiteral("b_acesso_venda_delivery"),
        QStringLiteral("b_acesso_venda_cnoturna"),
        QStringLiteral("b_acesso_caixa"), QStringLiteral("b_permite_visualizar_todos_caixas"),
        QStringLiteral("b_acesso_abertura_caixa"), QStringLiteral("b_acesso_mov_caixa"),
        QStringLiteral("b_alteracao_estoque"), QStringLiteral("b_permite_transferencia_estoque"),
        QStringLiteral("b_acesso_produtos"), QStringLiteral("b_acesso_clientes"), QStringLiteral("b_acesso_usuarios"),
        QStringLiteral("b_acesso_cpagar_creceber"), QStringLiteral("b_acesso_nfe"),
        QStringLiteral("b_acesso_configuracao"), QStringLiteral("b_permite_relatorios"),
        QStringLiteral("b_alteracao_precou_venda"), QStringLiteral("b_cancelamento_mesa"),
        QStringLiteral("b_cancelamento_balcao"), QStringLiteral("b_cancelamento_pdv"),
        QStringLiteral("b_cancelamento_delivery"), QStringLiteral("b_transferencia_mesa"),
        QStringLiteral("b_permite_transferencia_item"), QStringLiteral("b_permite_juntar_mesa_comanda"),
        QStringLiteral("b_permite_fechamento_mesa_comanda"), QStringLiteral("b_permite_prefechamento_mesa_comanda"),
        QStringLiteral("b_permite_reimpressao_mesa_comanda"), QStringLiteral("b_permite_quantidade_mesa_comanda"),
        QStringLiteral("b_permite_desconto_item_mesa_comanda"),
        QStringLiteral("b_permite_pag_antecipado_mesa_comanda"), QStringLiteral("b_reabrir_mesa_comanda"),
        QStringLiteral("b_funcao_garcom"), QStringLiteral("b_funcao_vendedor"), QStringLiteral("b_funcao_entregador"),
        QStringLiteral("b_acesso_devolucao"), QStringLiteral("b_acesso_promocao"),
        QStringLiteral("b_permite_acesso_orcamento"), QStringLiteral("b_libera_venda_conta_atraso")};
    return c;
}

} // namespace

bool ehColunaPermissao(const QString &coluna)
{
    return colunas().contains(coluna.toLower());
}

// Lower-cased first, so the name kept is the very one found in the list.
Permissao::Permissao(const char *coluna) : m_coluna(QString::fromLatin1(coluna).toLower())
{
    if (!ehColunaPermissao(m_coluna))
        throw std::invalid_argument("unknown permission column");
}

bool TemPermissao(Connection &c, const Permissao &p, int idUsuario)
{
    const Result r = c.exec(QStringLiteral("select %1 from usuarios where usu_001 = :id").arg(p.coluna()),
                            Params{{QStringLiteral("id"), idUsuario}});
    // A user id with no row counts as not permitted.
    return !r.isEmpty() && r.field(0, 0).asBool();
}

void VerificaPermissaoAcesso(bool permitido)
{
    if (permitido)
        return;
    aviso(QStringLiteral("Acesso negado para o usuário %1!").arg(RecProj().sUsuario));
    throw Abort();
}

int VerificaPermissaoAcesso(const Permissao &p, ModoPermissao modo)
{
    // Confirmacao skips the logged user's flag altogether, so even a user who holds it must
    // confirm.
    if (modo != ModoPermissao::Confirmacao) {
        const bool propria = TemPermissao(conexao(), p, RecProj().iUsuario);
        if (propria)
            return RecProj().iUsuario;
        if (modo == ModoPermissao::Propria) {
            // This overload throws when given false, so the return after it is not reached.
            VerificaPermissaoAcesso(false);
            return 0;
        }
    }
    int id = 0;
    // Reached in Confirmacao mode, or in PropriaOuConfirmacao when the logged user lacks the flag.
    if (!ConfirmacaoSenha(p.coluna(), id))
        throw Abort();
    return id;
}

void VerificaCaixaAberto()
{
    // An iIDCaixa of 0 means no open register.
    if (RecProj().iIDCaixa != 0)
        return;
    informacao(QStringLiteral("Não existe caixa aberto para o usuário ") + RecProj().sUsuario + QStringLiteral("!"));
    throw Abort();
}

bool ConfirmacaoSenha(const QString &coluna, int &id_usuario)
{
    // Cleared first, so a cancelled dialog cannot leave an old id with the caller.
    id_usuario = 0;
    TfrmConfirmacaoSenha dlg(coluna);
    // Closing with Accepted is not enough; the dialog must also have set confirmado.
    if (dialogs().exec(&dlg) != QDialog::Accepted || !dlg.confirmado)
        return false;
    id_usuario = dlg.idUsuario;
    return true;
}

bool ConfirmacaoSenhaSimples()
{
    int id = 0;
    return ConfirmacaoSenha(QStringLiteral("true"), id);
}

} // namespace core
