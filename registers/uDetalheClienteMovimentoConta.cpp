/*
 * Records one manual credit or debit on a customer's account. The constructor fixes the direction
 * from tipo_movimento and shows it in disabled radio buttons, so the user supplies an amount and a
 * reason. Confirming checks both, for a debit also checks the balance, then inserts the movement
 * and closes with Tag 1; cancelling closes with Tag 0.
 */
#include "registers/uDetalheClienteMovimentoConta.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/uFuncoesCaixa.h"
#include "platform/reports/Format.h"
#include "registers/FormRegistro.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace registers {

using namespace core;

// The sign is taken off before formatting and put in front of the currency symbol: -12.5 becomes
// 12.5, is formatted as 12,50 and comes out as -R$ 12,50.
QString textoMoeda(const Currency &valor)
{
    const Currency absoluto = valor < Currency() ? Currency() - valor : valor;
    return (valor < Currency() ? QStringLiteral("-R$ ") : QStringLiteral("R$ "))
           + reports::formatNumber(QVariant::fromValue(absoluto), QStringLiteral("#,##0.00"));
}

TfrmDetalheClienteMovimentoConta::TfrmDetalheClienteMovimentoConta(QWidget *owner, const QString &tipo_movimento,
                                                                   int id_cliente)
    : TfrmModelo(owner), m_tipo(tipo_movimento.toUpper()), m_cliente(id_cliente)
{
    setWindowTitle(QStringLiteral("Cliente - Movimento de Conta"));
    auto *form = new QFormLayout(pnPrincipal);
    auto *grTipo = new QGroupBox(QStringLiteral("Tipo de Movimento"), pnPrincipal);
    auto *lt = new QHBoxLayout(grTipo);
    rbDebito = new QRadioButton(QStringLiteral("Débito"), grTipo);
    rbCredito = new QRadioButton(QStringLiteral("Crédito"), grTipo);
    lt->addWidget(rbDebito);
    lt->addWidget(rbCredito);
    rbCredito->setChecked(m_tipo == QLatin1String("C"));
    rbDebito->setChecked(m_tipo != QLatin1String("C"));
    rbDebito->setEnabled(false);
    rbCredito->setEnabled(false);
    edValor = new CampoNumero(pnPrincipal, QStringLiteral("Valor"));
    edValor->setText(QStringLiteral("0,00"));
    edValor->setObjectName(QStringLiteral("edValor"));
    edValor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    memObservacao = new QPlainTextEdit(pnPrincipal);
    memObservacao->setObjectName(QStringLiteral("memObservacao"));
    form->addRow(grTipo);
    form->addRow(QStringLiteral("Valor"), edValor);
    form->addRow(QStringLiteral("Observações"), memObservacao);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancela = novoBotao("btCancela", QStringLiteral("Cancelar"));
    conecta(btConfirma, this, &TfrmDetalheClienteMovimentoConta::btConfirmaClick);
    conecta(btCancela, this, &TfrmDetalheClienteMovimentoConta::btCancelaClick);
    teclas()->enterComoTab = false;
    // Enter presses btConfirma instead of acting as Tab, which is why enterComoTab is turned off
    // just above. The widget argument is ignored, so this also holds in the observations box,
    // where Enter would otherwise add a line.
    teclas()->antes = [this](QWidget *, QKeyEvent *ev) {
        if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter) {
            btConfirma->click();
            return true;
        }
        if (ev->key() == Qt::Key_Escape) {
            btCancela->click();
            return true;
        }
        return false;
    };
}

void TfrmDetalheClienteMovimentoConta::btConfirmaClick()
{
    const Currency valor = edValor->valor();
    // Zero is refused as well as a negative amount: the direction comes from m_tipo, not from the
    // sign.
    if (!(valor > Currency())) {
        edValor->setFocus();
        informacao(QStringLiteral("Valor inválido!"));
        return;
    }
    if (memObservacao->toPlainText().trimmed().isEmpty()) {
        memObservacao->setFocus();
        informacao(QStringLiteral("Informe o motivo do lançamento!"));
        return;
    }
    MovimentoContaCliente m;
    m.id_empresa = RecProj().iEmp;
    m.id_cliente = m_cliente;
    m.id_usuario = RecProj().iUsuario;
    m.valor = valor;
    m.observacao = memObservacao->toPlainText();
    m.data = agora();
    m.lancamento_manual = true;
    m.gera_contas_receber = false;
    // The movement stores the direction as E or S: type C becomes E and any other type S. The
    // balance is checked for S alone; a credit goes straight to the insert.
    if (m_tipo == QLatin1String("C")) {
        m.tipo_movimento = QStringLiteral("E");
    } else {
        m.tipo_movimento = QStringLiteral("S");
        Currency saldo, limite;
        if (!VerificaSaldoFiado(conexao(), saldo, limite, m_cliente, RecProj().iEmp, valor)) {
            informacao(QStringLiteral("O cliente não possui saldo suficiente!\r\nSaldo: %1\r\nLimite: %2")
                           .arg(textoMoeda(saldo), textoMoeda(limite)));
            return;
        }
    }
    InserirMovimentoContaCliente(conexao(), m);
    // Set after the insert has returned, so an exception there leaves Tag at 0 and the dialog not
    // accepted.
    Tag = 1;
    accept();
}

void TfrmDetalheClienteMovimentoConta::btCancelaClick()
{
    Tag = 0;
    reject();
}

} // namespace registers
