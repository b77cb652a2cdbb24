/*
 * Edits users with their login, password and permission flags, and lists them for searching.
 * FlagsUsuario() is the single table behind the check boxes, the defaults of a new user and the
 * copying of permissions. Opening the edit form first asks for a confirmation by password; a
 * refusal throws Abort out of the constructor, which abre() catches. Saving checks password and
 * login before the base form posts the record, and the digest is set just before the post. After
 * the edit form closes, the list is queried again and the session of the logged user is reloaded.
 */
#include "registers/uUsuario.h"

#include "core/BuscaSql.h"
#include "core/Funcao_DB.h"
#include "core/PasswordDigest.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "core/uLogin.h"

#include <QCheckBox>
#include <QFrame>
#include <QScrollBar>
#include <QScrollArea>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

namespace registers {

using namespace core;

// Returns one list, built on the first call and shared by later callers. Its order decides the
// order of the groups and of the boxes inside them. A new entry needs a boolean column in usuarios
// that ehColunaPermissao() also accepts; otherwise the edit form throws while it is being built.
const QList<FlagUsuario> &FlagsUsuario()
{
    static const QList<FlagUsuario> f{
        {"Balcão", "b_acesso_venda_balcao", "Acesso às Vendas"},
        {"Comanda", "b_acesso_venda_comanda", "Acesso às Vendas"},
        {"Delivery", "b_acesso_venda_delivery", "Acesso às Vendas"},
        {"Mesa", "b_acesso_venda_mesa", "Acesso às Vendas"},
        {"Vendas PDV", "b_acesso_venda_pdv", "Acesso às Vendas"},
        {"Vendas Touch", "b_acesso_venda_touch", "Acesso às Vendas"},
        {"Módulo Casa Noturna", "b_acesso_venda_cnoturna", "Acesso às Vendas"},
        {"Garçom", "b_funcao_garcom", "Funções"},
        {"Entregador", "b_funcao_entregador", "Funções"},
        {"Permite acesso ao caixa", "b_acesso_caixa", "Sistema"},
        {"Permite movimentação de estoque", "b_alteracao_estoque", "Sistema"},
        {"Permite acesso ao cadastro de Produtos", "b_acesso_produtos", "Sistema"},
        {"Permite acesso ao cadastro de Clientes", "b_acesso_clientes", "Sistema"},
        {"Permite acesso às configurações do sistema", "b_acesso_configuracao", "Sistema"},
        {"Permite acesso ao cadastro de Usuários", "b_acesso_usuarios", "Sistema"},
        {"Permite acesso ao Contas a Pagar/Receber", "b_acesso_cpagar_creceber", "Sistema"},
        {"Permite movimentação de caixa (sangria/suprimento)", "b_acesso_mov_caixa", "Sistema"},
        {"Permite abertura/fechamento de caixa", "b_acesso_abertura_caixa", "Sistema"},
        {"Permite acesso à devolução de venda", "b_acesso_devolucao", "Sistema"},
        {"Permite acesso às promoções de venda", "b_acesso_promocao", "Sistema"},
        {"Permite acesso à NFe", "b_acesso_nfe", "Sistema"},
        {"Permite transferência de estoque/ Ajuste de estoque", "b_permite_transferencia_estoque", "Sistema"},
        {"Permite visualizar todos os caixas", "b_permite_visualizar_todos_caixas", "Sistema"},
        {"Permite cancelamento de mesa/comanda", "b_cancelamento_mesa", "Mesa / Comanda"},
        {"Permite reabrir mesa/comanda", "b_reabrir_mesa_comanda", "Mesa / Comanda"},
        {"Permite transferência de mesa", "b_transferencia_mesa", "Mesa / Comanda"},
        {"Permite transferência de item na mesa", "b_permite_transferencia_item", "Mesa / Comanda"},
        {"Permite acesso ao fechamento do caixa na mesa/comanda", "b_permite_fechamento_mesa_comanda", "Mesa / Comanda"},
        {"Permite acesso ao pré - fechamento do caixa mesa/comanda", "b_permite_prefechamento_mesa_comanda",
         "Mesa / Comanda"},
        {"Permite juntar mesa/comanda", "b_permite_juntar_mesa_comanda", "Mesa / Comanda"},
        {"Permite acesso ao pagamento antecipado", "b_permite_pag_antecipado_mesa_comanda", "Mesa / Comanda"},
        {"Permite aplicar desconto nos itens", "b_permite_desconto_item_mesa_comanda", "Mesa / Comanda"},
        {"Permite alterar quantidade de itens lançados", "b_permite_quantidade_mesa_comanda", "Mesa / Comanda"},
        {"Permite acesso à reimpressão mesa/comanda", "b_permite_reimpressao_mesa_comanda", "Mesa / Comanda"},
        {"Permite cancelamento de delivery", "b_cancelamento_delivery", "Vendas"},
        {"Permite cancelamento de vendas PDV", "b_cancelamento_pdv", "Vendas"},
        {"Permite cancelamento de vendas Balcão", "b_cancelamento_balcao", "Vendas"},
        {"Permite alterar preço unitário (mesa/venda)", "b_alteracao_precou_venda", "Vendas"},
        {"Permite liberar vendas para cliente em atraso", "b_libera_venda_conta_atraso", "Vendas"},
        {"Acesso a Relatórios", "b_permite_relatorios", "Relatórios"},
    };
    return f;
}

namespace {

// Turns a refused confirmation into an Abort, so the caller needs no return code. On success it
// gives the id that ConfirmacaoSenha() filled in.
int confirmaAcesso()
{
    int id = 0;
    if (!ConfirmacaoSenha(QStringLiteral("b_acesso_usuarios"), id))
        throw Abort();
    return id;
}

} // namespace

// The confirmation runs in the initializer list, after the base is constructed and before any
// field of this form exists. If it throws, C++ destroys the base part and the caller never gets a
// form.
TfrmDetalheUsuario::TfrmDetalheUsuario(QWidget *owner, int id_usuario)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("usu_001"), QStringLiteral("sit_001"), id_usuario, true, true, true),
      id_usuario_alteracao(confirmaAcesso())
{
    setWindowTitle(QStringLiteral("Cadastro de Usuários"));
    // Users have no company: the company parameter the base form binds takes no part in the condition.
    DefineCadastro(QStringLiteral("select * from usuarios where usu_001 = :usu_001 "
                                  "and cast(:id_empresa as integer) is not distinct from cast(:id_empresa as integer)"),
                   QStringLiteral("usuarios"), QString());
    auto *layout = new QVBoxLayout(pnPrincipal);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    edCodigo = new QLineEdit(pnPrincipal);
    edNome = new QLineEdit(pnPrincipal);
    edNome->setMaxLength(30);
    edLogin = new QLineEdit(pnPrincipal);
    edLogin->setMaxLength(30);
    edSenha = new QLineEdit(pnPrincipal);
    edSenha->setEchoMode(QLineEdit::Password);
    edComissao = new QLineEdit(pnPrincipal);
    ckAtivo = new QCheckBox(QStringLiteral("Ativo"), pnPrincipal);
    auto *lbNome = new QLabel(QStringLiteral("Nome"), pnPrincipal);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(lbNome, edNome);
    form->addRow(QStringLiteral("Login"), edLogin);
    form->addRow(QStringLiteral("Senha"), edSenha);
    form->addRow(QStringLiteral("Comissão"), edComissao);
    form->addRow(QString(), ckAtivo);
    Campo_Obrigatorio({lbNome});
    // Names are turned to capitals as they are typed. The signal textEdited is not emitted by
    // setText(), so the handler does not call itself, and values loaded from the table are left as
    // they are. setText() moves the cursor to the end, so its position is saved and put back;
    // without that, typing in the middle of a name would jump.
    connect(edNome, &QLineEdit::textEdited, edNome, [e = edNome](const QString &t) {
        const int p = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(p);
    });

    // The permissions scroll: on a 1366x768 screen their groups are taller than the window, whose buttons
    // ("Salvar") stay on screen below them.
    auto *rolagem = new QScrollArea(pnPrincipal);
    rolagem->setObjectName(QStringLiteral("sbPermissoes"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *permissoes = new QWidget(rolagem);
    auto *grade = new QGridLayout(permissoes);
    grade->setContentsMargins(0, 0, 0, 0);
    QHash<QString, QVBoxLayout *> grupos;
    for (const FlagUsuario &f : FlagsUsuario()) {
        const QString grupo = QString::fromUtf8(f.grupo);
        const QString coluna = QString::fromLatin1(f.coluna);
        // These names are later joined as plain text into the select of btCopiarPermissoesClick(),
        // where a column cannot be a bound parameter. A name outside the permission columns
        // therefore stops the form here.
        if (!ehColunaPermissao(coluna))
            throw std::logic_error(f.coluna);
        if (!grupos.contains(grupo)) {
            auto *g = new QGroupBox(grupo, permissoes);
            grupos.insert(grupo, new QVBoxLayout(g));
            // The group was just inserted, so the size minus one is its position, counted from 0.
            // Three groups fit in a row: the fourth, "Mesa / Comanda", has n = 3 and goes to row
            // 1, column 0. The position must be taken here, while the new group is still the last
            // one added.
            const int n = grupos.size() - 1;
            grade->addWidget(g, n / 3, n % 3, Qt::AlignTop);
        }
        auto *ck = new QCheckBox(QString::fromUtf8(f.legenda), permissoes);
        grupos[grupo]->addWidget(ck);
        // The box is kept by column name so that copying permissions can find it, and bound to the
        // same column for loading and saving.
        ckFlags.insert(coluna, ck);
        Vincula(ck, coluna);
    }
    rolagem->setWidget(permissoes);
    // As wide as the groups, so that nothing scrolls sideways; the height is what the screen leaves.
    rolagem->setMinimumWidth(permissoes->sizeHint().width() + rolagem->verticalScrollBar()->sizeHint().width());
    rolagem->setMinimumHeight(200);
    layout->addWidget(rolagem, 1);
    btCopiarPermissoes = novoBotao("btCopiarPermissoes", QStringLiteral("Copiar permissões de outro usuário"));

    Vincula(edCodigo, QStringLiteral("usu_001"));
    Vincula(edNome, QStringLiteral("usu_002"), QStringLiteral("Nome"), true);
    Vincula(edLogin, QStringLiteral("usu_003"), QStringLiteral("Login"));
    Vincula(edComissao, QStringLiteral("comissao"), QStringLiteral("Comissão"));
    // The check box stands for two status values: 4 when the user is active, 3 when not.
    dsCadastro.vinculaMarca(ckAtivo, QStringLiteral("sit_001"), 4, 3);
    edCodigo->setReadOnly(true);
    edSenha->setEnabled(false);
    conecta(btCopiarPermissoes, this, &TfrmDetalheUsuario::btCopiarPermissoesClick);
    // The state changes as editing starts and ends, and the copy button and password field must
    // follow it.
    connect(&qrCadastro, &RegistroTabela::stateChanged, this, [this] { ValidaCopiar(); });
    // The password field is not bound to a column, so loading a record does not touch it. Without
    // this clearing, a password typed earlier would remain and become the new digest at the next
    // save.
    connect(&qrCadastro, &RegistroTabela::valoresCarregados, this, [this] { edSenha->clear(); });
    teclas()->enterComoTab = true;
    ValidaCopiar();
    resize(sizeHint().width(), 700); // most permissions in sight; the screen's fit may take it lower
}

// Allows copying permissions and typing a password only while the record is being edited. The
// constructor calls it once for the starting state, since the signal reports only later changes.
void TfrmDetalheUsuario::ValidaCopiar()
{
    btCopiarPermissoes->setEnabled(qrCadastro.editando());
    edSenha->setEnabled(qrCadastro.editando());
}

void TfrmDetalheUsuario::qrCadastroNewRecord()
{
    // Users belong to no company, so the constant 1 and the text "1" take the places where other
    // forms pass the company number and its column.
    qrCadastro.setValue(QStringLiteral("usu_001"), NovoId(QStringLiteral("usuarios"), QStringLiteral("usu_001"), 1,
                                                          QStringLiteral("1")));
    // Each flag starts as false, so a new user holds no permission until one is ticked or copied.
    for (const FlagUsuario &f : FlagsUsuario())
        qrCadastro.setValue(QString::fromLatin1(f.coluna), false);
    qrCadastro.setValue(QStringLiteral("sit_001"), 4);
}

// Checks the password first, then the login, then whether the login is taken, and only then lets
// the base save. The first failed check shows its message and ends the method with Abort, so
// nothing is posted.
void TfrmDetalheUsuario::btSalvarClick()
{
    if (!qrCadastro.editando())
        return;
    // Moving the focus takes it away from the field being typed in, so its focus-out handling runs
    // before the values are checked.
    btSalvar->setFocus();
    // Shows the reason, puts the cursor in the field to correct and throws. Code after a call to
    // it is not reached, which is why the checks below need no return.
    const auto recusa = [](QWidget *campo, const QString &texto) {
        informacao(texto);
        campo->setFocus();
        throw Abort();
    };
    // True when there is no stored digest to fall back on: a new record, or an old one whose
    // usu_004 is empty. An existing user with a digest may leave the password blank and keeps it,
    // while a new user may not.
    const bool semDigest = qrCadastro.state() == EstadoRegistro::Inserindo
                           || qrCadastro.asString(QStringLiteral("usu_004")).isEmpty();
    if (edSenha->text().isEmpty() && semDigest)
        recusa(edSenha, QStringLiteral("O campo senha deve ser preenchido!"));
    const QString login = edLogin->text().trimmed();
    if (login.isEmpty())
        recusa(edLogin, QStringLiteral("O campo login deve ser preenchido!"));
    // Logins are compared without regard to case or outer spaces: a stored "Ana " conflicts with a
    // typed "ana", since both become ANA. The id test leaves out the record being saved, which
    // would otherwise conflict with itself. There is no status condition, so the login of an
    // inactive user also counts as taken.
    const Result outro = conexao().exec(QStringLiteral("select 1 from usuarios where upper(trim(usu_003)) = upper(:login) "
                                                       "and usu_001 <> :id limit 1"),
                                        Params{{QStringLiteral("login"), login},
                                               {QStringLiteral("id"), qrCadastro.asInt(QStringLiteral("usu_001"))}});
    if (!outro.isEmpty())
        recusa(edLogin, QStringLiteral("Já existe usuário com o login informado!"));
    // The trimmed text goes back into the field so that the base saves the same login that was
    // just checked.
    edLogin->setText(login);
    TfrmModeloCadastroSimples::btSalvarClick();
    ValidaCopiar();
}

void TfrmDetalheUsuario::qrCadastroBeforePost()
{
    TfrmModeloCadastroSimples::qrCadastroBeforePost();
    // Only a digest is stored; an empty field keeps the stored one.
    if (!edSenha->text().isEmpty())
        qrCadastro.setValue(QStringLiteral("usu_004"), GeraDigestSenha(edSenha->text()));
}

// Picks another active user and ticks the same permissions here. The record must be in edit mode,
// and the search leaves out the user being edited. A cancelled search, a user no longer found or a
// negative answer leaves the boxes unchanged.
void TfrmDetalheUsuario::btCopiarPermissoesClick()
{
    if (!qrCadastro.editando())
        return;
    TfrmBuscaRegistro b(this, QStringLiteral("select usu_001, usu_002, usu_003 from usuarios"), {0, 1, 2},
                        {QStringLiteral("Código"), QStringLiteral("Usuário"), QStringLiteral("Login")}, 1, 0,
                        QStringLiteral("sit_001 = 4 and usu_001 <> %1").arg(qrCadastro.asInt(QStringLiteral("usu_001"))));
    dialogs().exec(&b);
    if (b.Tag != 1)
        return;
    QStringList colunas;
    for (const FlagUsuario &f : FlagsUsuario())
        colunas << QString::fromLatin1(f.coluna);
    // The name comes first in the select, so the flags begin at column 1 in the order of the list.
    // Only the id is bound.
    const Result r = conexao().exec(QStringLiteral("select usu_002, %1 from usuarios where usu_001 = :id")
                                        .arg(colunas.join(QStringLiteral(", "))),
                                    Params{{QStringLiteral("id"), b.valor_retorno.toInt()}});
    if (r.isEmpty())
        return;
    if (!pergunta(QStringLiteral("Deseja copiar as permissões do usuário %1?").arg(r.field(0, 0).asString())))
        return;
    // The + 1 steps over the name: colunas[0], b_acesso_venda_balcao, is read from result column
    // 1. Only the boxes change here; no update is sent to the table.
    for (int i = 0; i < colunas.size(); ++i)
        ckFlags[colunas[i]]->setChecked(r.field(0, i + 1).asBool());
}

// ---- list ----

TfrmConsUsuarios::TfrmConsUsuarios(QWidget *owner) : TfrmModeloConsulta(owner)
{
    setWindowTitle(QStringLiteral("Consulta de usuários"));
    cbCampoFiltro->addItem(QStringLiteral("Nome"), QStringLiteral("usu_002"));
    cbCampoFiltro->addItem(QStringLiteral("Login"), QStringLiteral("usu_003"));
    cbCampoFiltro->setCurrentIndex(0);
    ckTermoParcial = new QCheckBox(QStringLiteral("Busca por termo parcial"), pnPrincipal);
    // The cast is not checked at run time: the base form must have given pnPrincipal a
    // QGridLayout, with row 0, column 2 free for this box.
    static_cast<QGridLayout *>(pnPrincipal->layout())->addWidget(ckTermoParcial, 0, 2);
    conecta(btPesquisar, this, &TfrmConsUsuarios::btPesquisarClick);
    conecta(btNovo, this, &TfrmConsUsuarios::btNovoClick);
    conecta(btAbrirRegistro, this, &TfrmConsUsuarios::btAbrirRegistroClick);
    teclas()->enterComoTab = true;
    // Enter in the search field runs the search, and Enter on a grid with rows opens the current
    // user. The grid case goes through click(), which does nothing if the button is disabled. In
    // other places Enter keeps its Enter-as-Tab meaning.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) {
        if (ev->key() != Qt::Key_Return && ev->key() != Qt::Key_Enter)
            return false;
        if (alvo == edBusca) {
            guarded([this] { btPesquisarClick(); });
            return true;
        }
        if (IsGridFocused() && qrConsulta->rowCount() > 0) {
            btAbrirRegistro->click();
            return true;
        }
        return false;
    };
    // No condition has been set yet, so the form opens with the full list of users.
    consulta();
}

// Runs the list query with the last condition and its parameters, so it can be called again after
// an edit without losing the search. The "where true" lets the condition be empty or start with
// "and". The two members must be changed together, as the text names the parameters.
void TfrmConsUsuarios::consulta()
{
    const Result r = conexao().exec(
        QStringLiteral("select usu_001, usu_002, usu_003, "
                       "cast(case when b_funcao_garcom then 'SIM' else 'NÃO' end as varchar(3)) as garcom, "
                       "cast(case when b_funcao_entregador then 'SIM' else 'NÃO' end as varchar(3)) as entregador, "
                       "cast(fn_situacoes(sit_001) as varchar(100)) as status from usuarios where true ")
            + m_condicao + QStringLiteral(" order by usu_001"),
        m_params);
    qrConsulta->setResult(r);
    const QStringList legendas{QStringLiteral("Código"), QStringLiteral("Nome"),       QStringLiteral("Login"),
                               QStringLiteral("Garçom"), QStringLiteral("Entregador"), QStringLiteral("Status")};
    // Captions are matched by position, so their order must follow the columns of the select
    // above.
    for (int i = 0; i < legendas.size(); ++i)
        qrConsulta->setCaption(r.columnName(i), legendas[i]);
}

void TfrmConsUsuarios::btPesquisarClick()
{
    Params p;
    const QString termo = edBusca->text().trimmed();
    // An empty search term leaves the condition empty, and the list shows all users again.
    m_condicao.clear();
    if (!termo.isEmpty()) {
        // The typed text is bound, its LIKE characters escaped: a prefix search, or anywhere when partial.
        m_condicao = *CondicaoBusca(cbCampoFiltro->currentData().toString(), 1043, termo,
                                    ckTermoParcial->isChecked() ? QStringLiteral("%") : QString(), p);
    }
    m_params = p;
    consulta();
}

// Opens the edit form for a user, or for a new one when id is 0, and then refreshes the list.
void TfrmConsUsuarios::abre(int id)
{
    {
        // The inner block destroys the form before the list is read again.
        std::unique_ptr<TfrmDetalheUsuario> frm;
        try {
            frm = std::make_unique<TfrmDetalheUsuario>(this, id);
        } catch (const Abort &) {
            // The access was refused: no form was shown and nothing can have changed, so the
            // refresh is skipped as well.
            return;
        }
        dialogs().exec(frm.get());
    }
    consulta();
    // The logged user's own changes (name, flags) apply at once; no password is asked again.
    QString login;
    // The login is read again by user id, because it may be what was just edited, and
    // RecarregaSessao() takes a login.
    if (BuscaCampo(login, QStringLiteral("select usu_003 from usuarios where usu_001 = :id"), QString(), false,
                   Params{{QStringLiteral("id"), RecProj().iUsuario}})) {
        CamposMenu menu;
        RecarregaSessao(conexao(), login, RecProj(), menu);
    }
}

void TfrmConsUsuarios::btNovoClick()
{
    abre(0);
}

void TfrmConsUsuarios::btAbrirRegistroClick()
{
    // With no current row the id is expected to come out as 0, which abre() would take as a
    // request for a new user. Hence the test for a positive id.
    const int id = valorAtual(QStringLiteral("usu_001")).toInt();
    if (id > 0)
        abre(id);
}

void TfrmConsUsuarios::showEvent(QShowEvent *ev)
{
    TfrmModeloConsulta::showEvent(ev);
    edBusca->setFocus();
}

} // namespace registers
