/*
 * Keeps one table row in memory, tracks whether it is being browsed, edited or inserted, and
 * writes it back. RegistroTabela holds two parallel lists, the current values and the originals;
 * cancel restores from the originals and post compares against them to write only what changed.
 * Vinculos listens to its signals to fill and enable the bound controls, and its grava carries the
 * controls' contents back. The usual order is setSql and setTabela, open, edit or append, grava,
 * then post or cancel.
 */
#include "core/Registro.h"

#include "core/CampoNumero.h"
#include "core/uPadrao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextEdit>

namespace core {

namespace {

// The edit's text; one the edit cut at its width (typed or pasted longer) keeps no trailing blanks.
QString textoDoEdit(const QLineEdit *e)
{
    QString t = e->text();
    // 32767 is the default maxLength of a QLineEdit, so an edit without a limit of its own is left
    // alone. With a limit of 5, "abcd " fills the edit and comes back as "abcd", while "abc " is
    // shorter and keeps its blank.
    if (e->maxLength() < 32767 && t.size() >= e->maxLength())
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
    return t;
}

// Compared with CampoRegistro::tipo, which carrega copies from Result::columnType, so the numbers
// must agree with what the result reports.
enum : unsigned {
    OidBool = 16, OidInt8 = 20, OidInt2 = 21, OidInt4 = 23, OidFloat4 = 700, OidFloat8 = 701,
    OidDate = 1082, OidTime = 1083, OidTimestamp = 1114, OidTimestampTz = 1184, OidNumeric = 1700
};

// The table name is put into the SQL text as it stands, so only letters, digits, underscores and
// dots pass, with no digit or dot in front. "1x" and "a b" are refused.
void exigeIdentificador(const QString &nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    if (!re.match(nome).hasMatch())
        throw DbError(QStringLiteral("Nome inválido: %1").arg(nome));
}

// Blank text counts as empty, but a number 0 or an unticked false is a value and satisfies a
// required field.
bool vazio(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.userType() == QMetaType::QString)
        return v.toString().trimmed().isEmpty();
    return false;
}

// Text typed in a control, as a value of the column's type (empty text is null).
QVariant deTexto(unsigned tipo, const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    // Text that does not read as the column's number is returned as typed instead of becoming
    // null, so "12a" in an integer column stays "12a" and the mistake is not lost silently.
    switch (tipo) {
    case OidInt2:
    case OidInt4: {
        bool ok = false;
        const int v = t.toInt(&ok);
        return ok ? QVariant(v) : QVariant(texto);
    }
    case OidInt8: {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        return ok ? QVariant(v) : QVariant(texto);
    }
    case OidNumeric: {
        const auto c = Currency::parse(t);
        return c ? QVariant::fromValue(*c) : QVariant(texto);
    }
    default:
        // Returned untrimmed: the trimmed copy only decides whether the text is empty, so outer
        // blanks of a text column survive.
        return texto;
    }
}

// A column without a label of its own is named by the edit's form row.
QString rotuloDe(const CampoRegistro &c, const QWidget *e)
{
    return c.rotulo == c.nome ? nomeDoCampo(e, c.rotulo) : c.rotulo;
}

// A line edit's text for a column. A number column reads it in the locale's form ("1.234,56") with the column's
// decimals (four when it declares none) and no minus (a field that takes one is a CampoNumero with setSinal); a text
// that does not read is refused naming the field, and nothing is written. An edit the user cannot type in reads back
// what it shows, minus included. An empty text is null.
QVariant numeroDoEdit(const CampoRegistro &c, QLineEdit *e, const QString &rotulo)
{
    const QString texto = textoDoEdit(e);
    if (c.tipo != OidNumeric || texto.trimmed().isEmpty())
        return deTexto(c.tipo, texto);
    // Currency is read with at most four decimals here: a scale of 2 gives 2, a scale of 6 gives
    // 4, and -1 (none declared) gives 4.
    FormatoNumero f = FormatoNumero::moeda(c.escala >= 0 ? qMin(c.escala, 4) : 4);
    f.sinal = e->isReadOnly();
    return QVariant::fromValue(leMoeda(texto, rotulo, f, e)); // or stops the write
}

} // namespace

// ---- RegistroTabela ----

RegistroTabela::RegistroTabela(Connection &c, QObject *parent) : QObject(parent), m_c(c), m_query(c) {}

void RegistroTabela::setSql(const QString &select)
{
    m_query.setSql(select);
}

void RegistroTabela::setTabela(const QString &tabela, const QStringList &chaves)
{
    // All names are checked before anything is assigned, so a refused name leaves the previous
    // table and keys in place.
    exigeIdentificador(tabela);
    for (const QString &k : chaves)
        exigeIdentificador(k);
    m_tabela = tabela;
    // Emptied so that the next carrega reads the columns of the new table.
    m_colunasTabela.clear();
    m_chaves.clear();
    for (const QString &k : chaves)
        m_chaves << k.toLower();
}

int RegistroTabela::indice(const QString &coluna) const
{
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos[i].nome.compare(coluna, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The reference points into m_campos, which carrega rebuilds on each open or refresh; do not keep
// it across them.
CampoRegistro &RegistroTabela::campo(const QString &coluna)
{
    const int i = indice(coluna);
    if (i < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado.").arg(coluna));
    return m_campos[i];
}

// The definition is kept in m_defs, from where carrega applies it at each load, and is also copied
// to a field already loaded. A second call for the same column replaces the whole definition,
// gravavel included, and Vinculos::vincula makes such a call.
void RegistroTabela::defineCampo(const QString &coluna, const QString &rotulo, bool obrigatorio, bool gravavel)
{
    CampoRegistro d;
    d.nome = coluna.toLower();
    d.rotulo = rotulo.isEmpty() ? d.nome : rotulo;
    d.obrigatorio = obrigatorio;
    d.gravavel = gravavel;
    m_defs.insert(d.nome, d);
    const int i = indice(coluna);
    if (i >= 0) {
        m_campos[i].rotulo = d.rotulo;
        m_campos[i].obrigatorio = obrigatorio;
        m_campos[i].gravavel = gravavel;
    }
}

const CampoRegistro *RegistroTabela::primeiroObrigatorioVazio() const
{
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos[i].obrigatorio && vazio(m_valores.value(i)))
            return &m_campos[i];
    return nullptr;
}

void RegistroTabela::carrega(const Result &r)
{
    // The column list is read once per setTabela and reused by later loads.
    if (!m_tabela.isEmpty() && m_colunasTabela.isEmpty()) {
        const Result cols = m_c.exec(QStringLiteral("select lower(column_name) from information_schema.columns "
                                                    "where table_schema = current_schema() and table_name = lower(:t)"),
                                     Params{{QStringLiteral("t"), m_tabela}});
        for (int i = 0; i < cols.rowCount(); ++i)
            m_colunasTabela << cols.field(i, 0).asString();
    }
    m_campos.clear();
    m_valores.clear();
    for (int c = 0; c < r.columnCount(); ++c) {
        CampoRegistro f;
        f.nome = r.columnName(c).toLower();
        f.tipo = r.columnType(c);
        f.escala = r.columnScale(c);
        f.rotulo = f.nome;
        if (m_defs.contains(f.nome)) {
            const CampoRegistro &d = m_defs[f.nome];
            f.rotulo = d.rotulo;
            f.obrigatorio = d.obrigatorio;
            f.gravavel = d.gravavel;
        }
        // Comes after the definition is applied, so defineCampo cannot make a column of a joined
        // table or an expression writable at load. With an empty list this filter is skipped.
        if (!m_colunasTabela.isEmpty() && !m_colunasTabela.contains(f.nome))
            f.gravavel = false;
        m_campos << f;
        // Only the first row is used. Without a row each field still gets a null, which keeps
        // m_valores the same length as m_campos.
        m_valores << (r.rowCount() > 0 ? r.field(0, c).value() : QVariant());
    }
    m_temLinha = r.rowCount() > 0;
    // The baseline for cancel and for the change test in post.
    m_originais = m_valores;
}

void RegistroTabela::mudaEstado(EstadoRegistro e)
{
    if (m_estado == e)
        return;
    // Set before the signal, so that a slot asking editando() sees the new state.
    m_estado = e;
    Q_EMIT stateChanged(e);
}

void RegistroTabela::open()
{
    // The values are in place before either signal goes out, because the slots read them back from
    // this record.
    m_query.open();
    carrega(m_query.result());
    mudaEstado(EstadoRegistro::Navegando);
    Q_EMIT valoresCarregados();
}

void RegistroTabela::close()
{
    m_query.close();
    m_temLinha = false;
    // The fields themselves stay, so columns can still be looked up and simply give null.
    m_valores = QVariantList(m_campos.size());
    m_originais = m_valores;
    mudaEstado(EstadoRegistro::Fechado);
    Q_EMIT valoresCarregados();
}

void RegistroTabela::refresh()
{
    if (m_estado == EstadoRegistro::Fechado) {
        open();
        return;
    }
    // Called during an edit, this drops the unsaved values and goes back to browsing.
    m_query.open();
    carrega(m_query.result());
    mudaEstado(EstadoRegistro::Navegando);
    Q_EMIT valoresCarregados();
}

// An unknown column gives an invalid value here, whereas setValue throws for it.
QVariant RegistroTabela::value(const QString &coluna) const
{
    const int i = indice(coluna);
    return i < 0 ? QVariant() : m_valores.value(i);
}

void RegistroTabela::setValue(const QString &coluna, const QVariant &valor)
{
    const int i = indice(coluna);
    if (i < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado.").arg(coluna));
    m_valores[i] = valor;
    Q_EMIT valorAlterado(m_campos[i].nome);
}

void RegistroTabela::append()
{
    // A new row needs the field list, which only a load provides.
    if (m_estado == EstadoRegistro::Fechado)
        open();
    // Both are saved for cancel, which brings back the row shown before the insert, or the lack of
    // one.
    m_temLinhaAntes = m_temLinha;
    m_originais = m_valores;
    m_valores = QVariantList(m_campos.size());
    mudaEstado(EstadoRegistro::Inserindo);
    // The hook runs with the values already cleared and before valoresCarregados, so the defaults
    // it sets are kept and shown.
    if (onNewRecord)
        onNewRecord();
    Q_EMIT valoresCarregados();
}

void RegistroTabela::edit()
{
    // Ignored unless a row is being browsed; a second call while editing therefore cannot
    // overwrite the originals.
    if (m_estado != EstadoRegistro::Navegando || !m_temLinha)
        return;
    m_originais = m_valores;
    mudaEstado(EstadoRegistro::Editando);
}

void RegistroTabela::cancel()
{
    if (!editando())
        return;
    if (m_estado == EstadoRegistro::Inserindo)
        m_temLinha = m_temLinhaAntes;
    m_valores = m_originais;
    mudaEstado(EstadoRegistro::Navegando);
    Q_EMIT valoresCarregados();
}

void RegistroTabela::post()
{
    if (!editando())
        return;
    if (m_tabela.isEmpty())
        throw DbError(QStringLiteral("Tabela de gravação não definida."));
    // An exception from the hook leaves the record in edit with nothing written. The hook is also
    // the last point where values can change before the comparison below; post does not call
    // Vinculos::grava itself.
    if (beforePost)
        beforePost();

    Params params;
    QStringList colunas, marcadores;
    const bool inserindo = m_estado == EstadoRegistro::Inserindo;
    for (int i = 0; i < m_campos.size(); ++i) {
        const CampoRegistro &f = m_campos[i];
        if (!f.gravavel)
            continue;
        const QVariant &v = m_valores[i];
        // An insert leaves out nulls so that the table's defaults apply; an update leaves out
        // fields equal to their originals. Nullness is compared separately, so a null and a
        // non-null that compare equal still count as a change.
        if (inserindo ? (!v.isValid() || v.isNull()) : (v == m_originais[i] && v.isNull() == m_originais[i].isNull()))
            continue;
        // Named after the field's position. Key parameters start with k, so a key column that is
        // itself changed can appear twice, with its new and its old value.
        const QString p = QStringLiteral("v%1").arg(i);
        colunas << quoteIdentifier(f.nome);
        marcadores << QLatin1Char(':') + p;
        params.append({p, v});
    }
    Result r;
    if (inserindo) {
        r = m_c.exec(QStringLiteral("insert into %1 (%2) values (%3) returning *")
                         .arg(m_tabela, colunas.join(QLatin1Char(',')), marcadores.join(QLatin1Char(','))),
                     params);
    } else if (!colunas.isEmpty()) {
        // With fields 0 and 2 changed and a single key, the statement sets the two columns to :v0
        // and :v2 where the key equals :k0. When nothing changed no statement is sent, yet the
        // record still returns to browsing and afterPost still runs.
        QStringList sets, onde;
        for (int i = 0; i < colunas.size(); ++i)
            sets << colunas[i] + QLatin1Char('=') + marcadores[i];
        for (int k = 0; k < m_chaves.size(); ++k) {
            const QString p = QStringLiteral("k%1").arg(k);
            onde << quoteIdentifier(m_chaves[k]) + QStringLiteral("=:") + p;
            const int i = indice(m_chaves[k]);
            // The original key value, so that a row whose key was edited is still found.
            params.append({p, i < 0 ? QVariant() : m_originais[i]});
        }
        r = m_c.exec(QStringLiteral("update %1 set %2 where %3 returning *")
                         .arg(m_tabela, sets.join(QLatin1Char(',')), onde.join(QStringLiteral(" and "))),
                     params);
        // Zero rows means that no row has the original key any more. The throw comes before the
        // state changes, so the record stays in edit with its values.
        if (r.rowCount() != 1)
            throw DbError(QStringLiteral("O registro não foi encontrado para gravação."));
    }
    // Keep what the table stored (keys and defaults it filled in).
    for (int c = 0; c < r.columnCount() && r.rowCount() > 0; ++c) {
        // Returned columns that the select does not have are skipped, and computed columns of the
        // select keep the value they held.
        const int i = indice(r.columnName(c));
        if (i >= 0)
            m_valores[i] = r.field(0, c).value();
    }
    m_temLinha = true;
    m_originais = m_valores;
    mudaEstado(EstadoRegistro::Navegando);
    if (afterPost)
        afterPost();
    Q_EMIT valoresCarregados();
}

void RegistroTabela::remove()
{
    if (m_estado != EstadoRegistro::Navegando || !m_temLinha)
        return;
    QStringList onde;
    Params params;
    for (int k = 0; k < m_chaves.size(); ++k) {
        const QString p = QStringLiteral("k%1").arg(k);
        onde << quoteIdentifier(m_chaves[k]) + QStringLiteral("=:") + p;
        params.append({p, value(m_chaves[k])});
    }
    // Without keys there would be no condition to limit the delete to one row.
    if (onde.isEmpty())
        throw DbError(QStringLiteral("Chave da tabela não definida."));
    m_c.transaction([&] {
        m_c.exec(QStringLiteral("delete from %1 where %2").arg(m_tabela, onde.join(QStringLiteral(" and "))), params);
    });
    // Reached only if the transaction did not throw; after a failed delete the row stays loaded.
    // The state remains Navegando, but edit does nothing until there is a row again.
    m_temLinha = false;
    m_valores = QVariantList(m_campos.size());
    m_originais = m_valores;
    Q_EMIT valoresCarregados();
}

// ---- Vinculos ----

Vinculos::Vinculos(RegistroTabela &registro) : QObject(&registro), m_reg(registro)
{
    conecta(&m_reg, &RegistroTabela::valoresCarregados, this, [this] { carrega(); });
    conecta(&m_reg, &RegistroTabela::stateChanged, this, [this](EstadoRegistro) { habilita(m_reg.editando()); });
    // The flag is up while carrega or grava runs. Without it, each setValue made by grava would
    // write back into the control it has just read.
    conecta(&m_reg, &RegistroTabela::valorAlterado, this, [this](const QString &coluna) {
        if (m_carregando)
            return;
        for (const Vinculo &v : m_vinculos)
            if (v.coluna == coluna)
                carregaUm(v);
    });
}

// Binding does not load the value; the control is filled by the next valoresCarregados or change
// of that column. Only its enabled state is set at once.
void Vinculos::vincula(QWidget *controle, const QString &coluna, const QString &rotulo, bool obrigatorio)
{
    Vinculo v;
    v.controle = controle;
    v.coluna = coluna.toLower();
    if (qobject_cast<QCheckBox *>(controle)) {
        v.marcado = true;
        v.desmarcado = false;
    }
    m_vinculos << v;
    m_reg.defineCampo(coluna, rotulo, obrigatorio);
    controle->setEnabled(m_reg.editando());
}

void Vinculos::vinculaMarca(QWidget *checkBox, const QString &coluna, const QVariant &marcado, const QVariant &desmarcado)
{
    // vincula appends the binding, so last() below is the one just made, and its true/false
    // defaults are replaced.
    vincula(checkBox, coluna);
    m_vinculos.last().marcado = marcado;
    m_vinculos.last().desmarcado = desmarcado;
}

QWidget *Vinculos::controleDe(const QString &coluna) const
{
    for (const Vinculo &v : m_vinculos)
        if (v.coluna.compare(coluna, Qt::CaseInsensitive) == 0)
            return v.controle;
    return nullptr;
}

void Vinculos::carregaUm(const Vinculo &v)
{
    // The QPointer turns null when the control is destroyed, so a binding may outlive its widget.
    QWidget *w = v.controle;
    if (!w)
        return;
    const QVariant val = m_reg.value(v.coluna);
    // Tested before QLineEdit so that this control receives a Currency rather than text.
    if (auto *e = qobject_cast<CampoNumero *>(w)) {
        if (!val.isValid() || val.isNull())
            e->clear();
        else
            e->setValor(val.userType() == qMetaTypeId<Currency>() ? val.value<Currency>() : Currency::fromString(val.toString()));
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // Grouped only where a comma follows ("1.234" alone would read back as one point two three four).
        const int escala = m_reg.temCampo(v.coluna) ? m_reg.campo(v.coluna).escala : -1;
        e->setText(val.userType() == qMetaTypeId<Currency>() ? textoEscala(val.value<Currency>(), escala, escala != 0) : val.toString());
    } else if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
        e->setPlainText(val.toString());
    } else if (auto *e = qobject_cast<QTextEdit *>(w)) {
        e->setPlainText(val.toString());
    } else if (auto *e = qobject_cast<QSpinBox *>(w)) {
        e->setValue(val.toInt());
    } else if (auto *e = qobject_cast<QDoubleSpinBox *>(w)) {
        e->setValue(val.userType() == qMetaTypeId<Currency>() ? val.value<Currency>().toDouble() : val.toDouble());
    } else if (auto *e = qobject_cast<QCheckBox *>(w)) {
        // A null matches neither stored value and shows as unticked; a later grava stores the
        // unticked value.
        e->setChecked(val.isValid() && val == v.marcado);
    } else if (auto *e = qobject_cast<QComboBox *>(w)) {
        // Item data is matched first and the visible text second. A null, or a value found in
        // neither, leaves nothing selected.
        int i = val.isValid() ? e->findData(val) : -1;
        if (i < 0 && val.isValid())
            i = e->findText(val.toString());
        e->setCurrentIndex(i);
    } else if (auto *e = qobject_cast<QDateTimeEdit *>(w)) {
        // A value that does not convert to a date and time is taken as a date at midnight.
        if (!val.isValid() || val.isNull())
            limpaData(e);
        else
            e->setDateTime(val.toDateTime().isValid() ? val.toDateTime() : QDateTime(val.toDate(), QTime(0, 0)));
    }
}

void Vinculos::carrega()
{
    m_carregando = true;
    for (const Vinculo &v : m_vinculos)
        carregaUm(v);
    m_carregando = false;
    habilita(m_reg.editando());
}

void Vinculos::grava()
{
    if (!m_reg.editando())
        return;
    m_carregando = true;
    // A local object, because numeroDoEdit can throw out of the loop; a flag left up would stop
    // later setValue calls from reaching the controls.
    struct Volta {
        bool &carregando;
        ~Volta() { carregando = false; } // also when a field refuses its text
    } volta{m_carregando};
    // Fields are stored one by one, so a refusal part way leaves the earlier ones updated in
    // memory. The table is untouched, since only post writes.
    for (const Vinculo &v : m_vinculos) {
        QWidget *w = v.controle;
        if (!w || !m_reg.temCampo(v.coluna))
            continue;
        const CampoRegistro &campo = m_reg.campo(v.coluna);
        const unsigned tipo = campo.tipo;
        QVariant val;
        // The column type decides the form of the value where a control could give several. A
        // decimal spin box on a numeric column goes through its text at the shown decimals, so 0.1
        // with two decimals is read from "0.10" and not from the binary double. A combo box gives
        // its item data if it has any, else its text; a date column takes the date without the
        // time.
        if (auto *e = qobject_cast<CampoNumero *>(w))
            val = e->text().trimmed().isEmpty() && e->formato().vazio ? QVariant() : QVariant::fromValue(e->valor());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            val = numeroDoEdit(campo, e, rotuloDe(campo, e));
        else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
            val = deTexto(tipo, e->toPlainText());
        else if (auto *e = qobject_cast<QTextEdit *>(w))
            val = deTexto(tipo, e->toPlainText());
        else if (auto *e = qobject_cast<QSpinBox *>(w))
            val = e->value();
        else if (auto *e = qobject_cast<QDoubleSpinBox *>(w))
            val = tipo == OidNumeric ? QVariant::fromValue(Currency::fromString(QString::number(e->value(), 'f', e->decimals())))
                                     : QVariant(e->value());
        else if (auto *e = qobject_cast<QCheckBox *>(w))
            val = e->isChecked() ? v.marcado : v.desmarcado;
        else if (auto *e = qobject_cast<QComboBox *>(w))
            val = e->currentIndex() < 0 ? QVariant()
                  : e->currentData().isValid() ? e->currentData() : deTexto(tipo, e->currentText());
        else if (auto *e = qobject_cast<QDateTimeEdit *>(w))
            val = dataVazia(e) ? QVariant() : (tipo == OidDate ? QVariant(e->date()) : QVariant(e->dateTime()));
        // valorAlterado is still emitted for other listeners, although the controls ignore it
        // here.
        m_reg.setValue(v.coluna, val);
    }
}

void Vinculos::habilita(bool editando)
{
    for (const Vinculo &v : m_vinculos)
        if (v.controle)
            v.controle->setEnabled(editando);
}

} // namespace core
