/*
 * Gathers the helpers of the money screens: permission confirmation, refusals, lookups, id lists
 * and amounts. Refusals show their message, move the focus and throw Abort, so code after them
 * does not run. BuscaId runs a modal search and F2AbreBusca gives its buttons a key.
 */
#include "registers/Financeiro.h"

#include "core/CampoNumero.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/uBuscaRegistro.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>

namespace registers {

using namespace core;

int UsuarioFinanceiro(const ArgumentosTela &args)
{
    static const char *coluna = "b_acesso_cpagar_creceber";
    // The earlier confirmation counts only if it was for this same column and names a user; one
    // given for another permission leads to a new confirmation.
    if (args.permissaoVerificada == QLatin1String(coluna) && args.usuarioPermissao != 0)
        return args.usuarioPermissao;
    return VerificaPermissaoAcesso(Permissao(coluna), ModoPermissao::Confirmacao);
}

void recusa(const QString &texto, QWidget *foco)
{
    informacao(texto, QStringLiteral("Atenção"));
    // Focus moves after the message closes, so the cursor ends in the field to correct.
    if (foco)
        foco->setFocus();
    throw Abort();
}

void alerta(const QString &texto, const QString &titulo, QWidget *foco)
{
    aviso(texto, titulo);
    if (foco)
        foco->setFocus();
    throw Abort();
}

std::optional<int> BuscaId(QWidget *owner, const QString &sql, const QStringList &legendas, const QString &onde,
                           int largura, int altura)
{
    QVector<int> visiveis;
    // Every caption makes its column visible: three captions give 0, 1 and 2.
    for (int i = 0; i < legendas.size(); ++i)
        visiveis << i;
    TfrmBuscaRegistro b(owner, sql, visiveis, legendas, 1, 0, onde, largura, altura);
    dialogs().exec(&b);
    // Tag 1 marks a chosen row; closing the search otherwise gives nullopt.
    if (b.Tag != 1)
        return std::nullopt;
    return b.valor_retorno.toInt();
}

void F2AbreBusca(TeclasFormulario *teclas, const QList<QPair<QWidget *, QAbstractButton *>> &campos)
{
    auto anterior = teclas->antes;
    teclas->antes = [anterior, campos](QWidget *alvo, QKeyEvent *ev) {
        if (ev->key() == Qt::Key_F2)
            for (const auto &c : campos)
                if (c.first == alvo) {
                    // click() does nothing on a disabled button, yet the key still counts as
                    // handled.
                    c.second->click();
                    return true;
                }
        return anterior && anterior(alvo, ev);
    };
}

QString listaIds(const QList<int> &ids)
{
    // An empty in () is a syntax error in SQL, hence the "0". Ids 3 and 7 give "3,7".
    if (ids.isEmpty())
        return QStringLiteral("0");
    QStringList l;
    for (int id : ids)
        l << QString::number(id);
    return l.join(QLatin1Char(','));
}

Currency valorDe(const QLineEdit *campo)
{
    // Empty is 0 and a minus reads (the callers refuse amounts not above 0); a text that does not read is refused
    // naming the field.
    return core::leMoeda(campo->text(), core::nomeDoCampo(campo), core::FormatoNumero::moeda().comSinal().aceitaVazio(),
                         const_cast<QLineEdit *>(campo));
}

QString formataValor(Currency v)
{
    return v.toBr(2, true);
}

} // namespace registers
