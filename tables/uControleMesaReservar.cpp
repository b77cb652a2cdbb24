/*
 * Keeps the reservation of a table through a form that works on a list loaded once at opening.
 * Choosing a table copies its row from memory into the editors; the first change by the user
 * starts an edit, which enables saving. Saving and clearing both go through one update of the
 * table row and then close the form. The index m_atual ties the combo box, the list and the update
 * together, while m_carregando mutes the change signals whenever the code itself fills the
 * controls.
 */
#include "tables/uControleMesaReservar.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "tables/VendaMesa.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace tables {

using namespace core;

namespace {

// Wraps a bare time for an editor that takes date and time together. The date is a fixed carrier:
// 19:30 becomes 2000-01-01 19:30, and only the time part is read back when saving.
QDateTime comoDataHora(const QTime &hora)
{
    return QDateTime(QDate(2000, 1, 1), hora);
}

} // namespace

TfrmControleMesaReservar::TfrmControleMesaReservar(QWidget *owner, int numero_mesa) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Controle de mesa - Reservar"));
    auto *form = new QFormLayout(pnPrincipal);
    cbMesas = new QComboBox(pnPrincipal);
    cbMesas->setObjectName(QStringLiteral("cbMesas"));
    cbMesas->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key
    lbStatus = new QLabel(pnPrincipal);
    edNomeReserva = new QLineEdit(pnPrincipal);
    edNomeReserva->setObjectName(QStringLiteral("edNomeReserva"));
    edNomeReserva->setMaxLength(13);
    edData = novaDataEdit(pnPrincipal);
    edData->setObjectName(QStringLiteral("edData"));
    edHora = novaDataEdit(pnPrincipal, true);
    edHora->setObjectName(QStringLiteral("edHora"));
    edHora->setDisplayFormat(QStringLiteral("HH:mm"));
    edHora->setCalendarPopup(false);
    edTelefone = new QLineEdit(pnPrincipal);
    edTelefone->setObjectName(QStringLiteral("edTelefone"));
    edTelefone->setMaxLength(20);
    form->addRow(QStringLiteral("Mesa"), cbMesas);
    form->addRow(QStringLiteral("Status"), lbStatus);
    form->addRow(QStringLiteral("Nome"), edNomeReserva);
    form->addRow(QStringLiteral("Data"), edData);
    form->addRow(QStringLiteral("Hora"), edHora);
    form->addRow(QStringLiteral("Telefone"), edTelefone);

    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btLimpar = novoBotao("btLimpar", QStringLiteral("Limpar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btSalvar, this, &TfrmControleMesaReservar::btSalvarClick);
    conecta(btLimpar, this, &TfrmControleMesaReservar::btLimparClick);
    conecta(btCancelar, this, &TfrmControleMesaReservar::btCancelarClick);
    teclas()->enterComoTab = true;

    // textEdited fires only for typing, but dateTimeChanged also fires when the code sets a value.
    // That is why the date and time editors depend on m_carregando to tell a load from a user's
    // change.
    connect(edNomeReserva, &QLineEdit::textEdited, this, [this] { iniciaEdicao(); });
    connect(edTelefone, &QLineEdit::textEdited, this, [this] { iniciaEdicao(); });
    connect(edData, &QDateTimeEdit::dateTimeChanged, this, [this] { iniciaEdicao(); });
    connect(edHora, &QDateTimeEdit::dateTimeChanged, this, [this] { iniciaEdicao(); });
    edData->installEventFilter(this);
    edHora->installEventFilter(this);
    connect(cbMesas, &QComboBox::currentIndexChanged, this, &TfrmControleMesaReservar::cbMesasChange);

    // Comes last because it fills controls and relies on the signal connections and their guards
    // being in place.
    abreLista(numero_mesa);
}

// Loads the offered tables into m_mesas and the combo box in the same order, so one index
// addresses both. Any sorting or filtering of only one of them would make the form show and save
// the wrong table.
void TfrmControleMesaReservar::abreLista(int numero_mesa)
{
    // Tables held by a table sale that is open, account printed or awaiting release are not offered.
    const Result r = conexao().exec(
        QStringLiteral("select m.mes_001, m.mes_002, m.mes_003, m.nome_reserva, m.telefone_reserva, m.data_reserva, "
                       "m.hora_reserva, m.sit_001, fn_situacoes(m.sit_001) as desc_status from mesa m "
                       "where m.emp_001 = :emp and m.sit_001 in (4, 19) and not exists (select 1 from venda v "
                       "where v.emp_001 = m.emp_001 and v.ven_024 = 'M' and v.ven_025 = m.mes_001 "
                       "and (v.sit_001 in (8, 15, 21) or (v.sit_001 = 1 and v.ven_015 = 1))) "
                       "order by m.mes_003"),
        Params{{QStringLiteral("emp"), RecProj().iEmp}});
    // Adding the first item to an empty combo box selects it and emits currentIndexChanged. The
    // flag keeps cbMesasChange from acting on a list that is still being filled.
    m_carregando = true;
    int inicial = 0;
    for (int i = 0; i < r.rowCount(); ++i) {
        MesaReserva m;
        m.mes_001 = r.field(i, QStringLiteral("mes_001")).asInt();
        m.mes_002 = r.field(i, QStringLiteral("mes_002")).asString();
        m.mes_003 = r.field(i, QStringLiteral("mes_003")).asInt();
        m.nome_reserva = r.field(i, QStringLiteral("nome_reserva")).asString();
        m.telefone_reserva = r.field(i, QStringLiteral("telefone_reserva")).asString();
        m.data_reserva = r.field(i, QStringLiteral("data_reserva")).asDate();
        m.hora_reserva = r.field(i, QStringLiteral("hora_reserva")).asTime();
        m.sit_001 = r.field(i, QStringLiteral("sit_001")).asInt();
        m.desc_status = r.field(i, QStringLiteral("desc_status")).asString();
        // With tables 3, 5 and 8 offered and 5 requested, the form starts on index 1. A requested
        // table that is not in the list leaves index 0, the lowest number.
        if (m.mes_003 == numero_mesa)
            inicial = i;
        m_mesas << m;
        cbMesas->addItem(m.mes_002, m.mes_001);
    }
    m_carregando = false;
    // Set before the combo box moves, so that cbMesasChange sees an unchanged index and returns;
    // the row is then loaded once by the explicit call below. An empty list gives -1, meaning no
    // table.
    m_atual = m_mesas.isEmpty() ? -1 : inicial;
    cbMesas->setCurrentIndex(m_atual);
    carregaLinha();
}

int TfrmControleMesaReservar::mesaAtual() const
{
    return m_atual >= 0 ? m_mesas[m_atual].mes_001 : 0;
}

// Follows the user's choice in the combo box. The edits live only in the controls and never in
// m_mesas, so coming back to the earlier table shows its values as first loaded.
void TfrmControleMesaReservar::cbMesasChange(int indice)
{
    if (m_carregando || indice == m_atual)
        return;
    // Moving to another table drops the changes of the one left.
    m_atual = indice;
    carregaLinha();
}

// Copies the current row into the controls, or empties them when there is no table, and ends with
// no edit pending. A missing date or time is shown as an empty editor instead of a made-up value.
void TfrmControleMesaReservar::carregaLinha()
{
    m_carregando = true;
    if (m_atual >= 0) {
        const MesaReserva &m = m_mesas[m_atual];
        lbStatus->setText(m.desc_status);
        edNomeReserva->setText(m.nome_reserva);
        edTelefone->setText(m.telefone_reserva);
        if (m.data_reserva.isValid())
            edData->setDateTime(QDateTime(m.data_reserva, QTime(0, 0)));
        else
            limpaData(edData);
        if (m.hora_reserva.isValid())
            edHora->setDateTime(comoDataHora(m.hora_reserva));
        else
            limpaData(edHora);
    } else {
        lbStatus->clear();
        edNomeReserva->clear();
        edTelefone->clear();
        limpaData(edData);
        limpaData(edHora);
    }
    // Lifted only after both date editors are set; otherwise loading a row would count as an edit
    // and enable saving.
    m_carregando = false;
    fimEdicao();
    // The list mixes free and reserved tables, and only a reserved one has something to clear.
    btLimpar->setEnabled(m_atual >= 0 && m_mesas[m_atual].sit_001 == situacao::Reservada);
}

// Starts an edit on the first real change. Changes made while loading are ignored, and so are
// those made without a current table, so m_editando is never true when m_atual is -1.
void TfrmControleMesaReservar::iniciaEdicao()
{
    if (m_carregando || m_atual < 0 || m_editando)
        return;
    m_editando = true;
    btSalvar->setEnabled(true);
}

void TfrmControleMesaReservar::fimEdicao()
{
    m_editando = false;
    btSalvar->setEnabled(false);
}

bool TfrmControleMesaReservar::eventFilter(QObject *obj, QEvent *ev)
{
    // Entering the date or the time while editing proposes today and now, every time.
    if (ev->type() == QEvent::FocusIn && m_editando) {
        // The proposed value replaces what the editor held, but only once an edit has begun:
        // tabbing through an untouched reservation leaves its date and time alone.
        m_carregando = true;
        if (obj == edData)
            edData->setDateTime(QDateTime(agora().date(), QTime(0, 0)));
        else if (obj == edHora)
            edHora->setDateTime(comoDataHora(QTime(agora().time().hour(), agora().time().minute())));
        m_carregando = false;
    }
    // The event goes on to the base filter in every case; the proposal does not consume the focus
    // change.
    return TfrmModelo::eventFilter(obj, ev);
}

// Writes the reservation and the table's status in one statement, so the two cannot drift apart.
// The values are taken by position: name, phone, date, time. Callers must make sure there is a
// current table, since mesaAtual() returns 0 without one and that is what the update would search
// for.
void TfrmControleMesaReservar::grava(const QVariantList &valores, int situacao)
{
    conexao().exec(QStringLiteral("update mesa set nome_reserva = :nome, telefone_reserva = :telefone, data_reserva = :data, "
                                  "hora_reserva = :hora, sit_001 = :situacao where mes_001 = :mesa and emp_001 = :emp"),
                   Params{{QStringLiteral("nome"), valores.value(0)},
                          {QStringLiteral("telefone"), valores.value(1)},
                          {QStringLiteral("data"), valores.value(2)},
                          {QStringLiteral("hora"), valores.value(3)},
                          {QStringLiteral("situacao"), situacao},
                          {QStringLiteral("mesa"), mesaAtual()},
                          {QStringLiteral("emp"), RecProj().iEmp}});
}

void TfrmControleMesaReservar::btSalvarClick()
{
    focaProximo(this);
    // Shows the message, puts the focus on the field at fault and throws Abort, so the first
    // failed check ends the handler before anything is written.
    const auto recusa = [](const QString &texto, QWidget *campo) {
        informacao(texto, QStringLiteral("Atenção"));
        campo->setFocus();
        throw Abort();
    };
    // Trimming serves only the test: a name made of blanks is refused, while an accepted name is
    // stored as typed.
    if (edNomeReserva->text().trimmed().isEmpty())
        recusa(QStringLiteral("Informe o nome da reserva!"), edNomeReserva);
    if (edTelefone->text().trimmed().isEmpty())
        recusa(QStringLiteral("Informe o telefone da reserva!"), edTelefone);
    if (dataVazia(edHora))
        recusa(QStringLiteral("Informe a hora da reserva!"), edHora);
    if (dataVazia(edData))
        recusa(QStringLiteral("Informe a data da reserva!"), edData);
    // Complete fields without a change write nothing and leave the form open.
    if (!m_editando)
        return;
    // The time is rebuilt from hour and minute, so 19:30:45 would be stored as 19:30:00, matching
    // the HH:mm display.
    grava({edNomeReserva->text(), edTelefone->text(), edData->date(),
           QTime(edHora->time().hour(), edHora->time().minute())},
          situacao::Reservada);
    fimEdicao();
    accept();
}

// Asks first, then sends four empty values and returns the table to the active status. It does not
// need an edit in progress, and any unsaved changes are dropped.
void TfrmControleMesaReservar::btLimparClick()
{
    if (m_atual < 0 || !pergunta(QStringLiteral("Confirma a limpeza dos dados de reserva?")))
        return;
    grava({QVariant(), QVariant(), QVariant(), QVariant()}, situacao::Ativa);
    fimEdicao();
    accept();
}

// Drops the edit state and closes without writing; the table row stays as it was.
void TfrmControleMesaReservar::btCancelarClick()
{
    fimEdicao();
    reject();
}

} // namespace tables
