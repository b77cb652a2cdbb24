/*
 * Reads typed numbers into four-decimal integers without going through floating point, and formats
 * them back. leNumero does the parsing; leMoeda, leQuantidade and leCelula add the refusal with
 * its message and focus. CampoNumero is the line edit on top: when leMoeda refuses its text,
 * marcaRecusa records it, and the focus and key handlers use those flags to repeat the refusal on
 * exit, bring the focus back and stop Enter.
 */
#include "core/CampoNumero.h"

#include "core/Dialogs.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

namespace core {

namespace {

// Checked before the digits are accumulated, so the 64-bit sum cannot overflow: twelve digits plus
// four decimals stay below 10^16.
constexpr int kDigitosInteiros = 12; // up to 999.999.999.999 (fits the four-decimal integer)

// True for an empty text, which lets ",5" and "5," through; leNumero itself refuses a lone comma.
// Only ASCII digits pass, so digitValue later gives 0 to 9.
bool soDigitos(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// "1.234.567": groups of three after the first; plain digits are fine too.
bool inteiroValido(const QString &s)
{
    if (!s.contains(QLatin1Char('.')))
        return soDigitos(s);
    const QStringList grupos = s.split(QLatin1Char('.'));
    if (grupos.first().isEmpty() || grupos.first().size() > 3 || !soDigitos(grupos.first()))
        return false;
    // "1.234" passes, while "12.34" and "1..234" fail because a later group does not have three
    // digits.
    for (int i = 1; i < grupos.size(); ++i)
        if (grupos[i].size() != 3 || !soDigitos(grupos[i]))
            return false;
    return true;
}

// While a refused field takes the focus back, the field that loses it is not being left by the user.
int g_devolvendo = 0;

void devolveFoco(QWidget *campo)
{
    // setFocus runs the other field's focusOutEvent before it returns. The counter tells that
    // handler this is no exit by the user; otherwise two refused fields could pull the focus back
    // and forth.
    ++g_devolvendo;
    campo->setFocus(Qt::OtherFocusReason);
    if (auto *ed = qobject_cast<QLineEdit *>(campo))
        ed->selectAll();
    --g_devolvendo;
}

QString exemplo(int casas)
{
    QString e = QStringLiteral("1.234");
    // With three decimals the example reads "1.234,567".
    if (casas > 0)
        e += QLatin1Char(',') + QStringLiteral("5678").left(casas);
    return e;
}

} // namespace

// Strips the decoration, takes the sign, splits at the comma, checks both parts and only then
// builds the number. "R$" is removed before the sign is looked for, so "R$ -5" can be read but
// "-R$ 5" is refused.
std::optional<Currency> leNumero(const QString &texto, const FormatoNumero &formato, const QString &campo,
                                 QString *motivo)
{
    auto recusa = [&](const QString &m) -> std::optional<Currency> {
        if (motivo)
            *motivo = m;
        return std::nullopt;
    };
    const int casas = qBound(0, formato.casas, 4);
    QString t = texto.trimmed();
    if (t.startsWith(QStringLiteral("R$"), Qt::CaseInsensitive))
        t = t.mid(2).trimmed();
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    t = t.trimmed();
    // Tested after the decoration is gone, so a lone "R$" or "%" counts as an empty text.
    if (t.isEmpty()) {
        if (formato.vazio)
            return Currency();
        return recusa(QStringLiteral("Informe o valor de \"%1\".").arg(campo));
    }
    bool negativo = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negativo = t.front() == QLatin1Char('-');
        t = t.mid(1).trimmed();
    }
    const QString invalido = QStringLiteral("\"%1\" não é um valor válido para \"%2\". Digite só números, com vírgula "
                                            "antes das casas decimais (ex.: %3).")
                                 .arg(texto.trimmed(), campo, exemplo(casas));
    if (t.count(QLatin1Char(',')) > 1)
        return recusa(invalido);
    const int virgula = t.indexOf(QLatin1Char(','));
    QString inteiro = virgula < 0 ? t : t.left(virgula);
    QString fracao = virgula < 0 ? QString() : t.mid(virgula + 1);
    if ((inteiro.isEmpty() && fracao.isEmpty()) || !inteiroValido(inteiro) || !soDigitos(fracao))
        return recusa(invalido);
    inteiro.remove(QLatin1Char('.'));
    // Leading zeros must not count towards the digit limit; the last zero stays, so "000" becomes
    // "0".
    while (inteiro.size() > 1 && inteiro.front() == QLatin1Char('0'))
        inteiro.remove(0, 1);
    if (inteiro.size() > kDigitosInteiros)
        return recusa(QStringLiteral("O valor de \"%1\" é grande demais.").arg(campo));
    // Zeros past the field's decimals change nothing; other digits there are refused, never rounded.
    while (fracao.size() > casas && fracao.back() == QLatin1Char('0'))
        fracao.chop(1);
    if (fracao.size() > casas)
        return recusa(casas == 0 ? QStringLiteral("\"%1\" não aceita casas decimais.").arg(campo)
                                 : QStringLiteral("\"%1\" aceita no máximo %2 casas decimais.").arg(campo).arg(casas));
    int64_t bruto = 0;
    for (QChar c : inteiro)
        bruto = bruto * 10 + c.digitValue();
    // Always four rounds, to scale to the raw unit whatever the field's decimals: "1.234,5" gives
    // 1234, then 12345000, which is 1234.5000.
    for (int i = 0; i < 4; ++i)
        bruto = bruto * 10 + (i < fracao.size() ? fracao[i].digitValue() : 0);
    // "-0" is accepted even by a format without sign, since its value is zero.
    if (negativo && bruto != 0) {
        if (!formato.sinal)
            return recusa(QStringLiteral("\"%1\" não aceita valor negativo.").arg(campo));
        bruto = -bruto;
    }
    if (formato.maximo && Currency::fromRaw(bruto) > *formato.maximo) {
        QString maximo = textoNumero(*formato.maximo, casas);
        // A raw value divisible by 10000 is whole, so the comma and the decimals are cut from the
        // message.
        if (formato.maximo->raw() % 10000 == 0 && casas > 0)
            maximo.chop(casas + 1); // "999", not "999,000"
        return recusa(QStringLiteral("\"%1\" aceita no máximo %2.").arg(campo, maximo));
    }
    return Currency::fromRaw(bruto);
}

// Shows the message before touching the focus, then throws Abort, so a caller never receives a
// value from a refused text.
Currency leMoeda(const QString &texto, const QString &campo, const FormatoNumero &formato, QWidget *foco)
{
    QString motivo;
    const auto v = leNumero(texto, formato, campo, &motivo);
    if (v)
        return *v;
    aviso(motivo);
    // A field left by the user takes the focus back once the move is over.
    auto *numero = qobject_cast<CampoNumero *>(foco);
    // True means the call came from the field's own exit, during which setFocus would be undone by
    // the move still going on; focusOutEvent queues the return instead.
    if (numero && numero->marcaRecusa())
        foco = nullptr;
    if (foco)
        devolveFoco(foco);
    throw Abort();
}

// Unlike leMoeda this throws nothing, so the caller must test the result and stop. A cell without
// an item reads as an empty text, which the format either takes as zero or refuses.
std::optional<Currency> leCelula(QTableWidget *grade, int linha, int coluna, const QString &campo,
                                 const FormatoNumero &formato)
{
    const QTableWidgetItem *item = grade->item(linha, coluna);
    QString motivo;
    const auto v = leNumero(item ? item->text() : QString(), formato, campo, &motivo);
    if (v)
        return v;
    grade->setCurrentCell(linha, coluna);
    grade->setFocus();
    aviso(motivo);
    return std::nullopt;
}

Quantity leQuantidade(const QString &texto, const QString &campo, const FormatoNumero &formato, QWidget *foco)
{
    FormatoNumero f = formato;
    // Capped before reading, so a fourth decimal is refused with a message rather than lost in the
    // conversion: "1,2345" is not accepted even if the format allows four.
    f.casas = qMin(f.casas, 3);
    const Currency v = leMoeda(texto, campo, f, foco);
    return toQuantity(v); // exact: at most three decimals were taken
}

// Tries form rows, then buddies, then grid layouts, and stops at the first caption found. The
// search starts at the field's parent, so a field without one gets the default.
QString nomeDoCampo(const QWidget *campo, const QString &padrao)
{
    QString texto;
    if (campo && campo->parentWidget()) {
        for (const QFormLayout *f : campo->parentWidget()->findChildren<QFormLayout *>())
            if (auto *l = qobject_cast<QLabel *>(f->labelForField(const_cast<QWidget *>(campo)))) {
                texto = l->text();
                break;
            }
        if (texto.isEmpty())
            for (const QLabel *l : campo->parentWidget()->findChildren<QLabel *>())
                if (l->buddy() == campo) {
                    texto = l->text();
                    break;
                }
        // A grid of captions and fields: the label just before it on its row.
        if (texto.isEmpty())
            for (QGridLayout *g : campo->parentWidget()->findChildren<QGridLayout *>()) {
                const int i = g->indexOf(const_cast<QWidget *>(campo));
                if (i < 0)
                    continue;
                int linha = 0, coluna = 0, linhas = 0, colunas = 0;
                g->getItemPosition(i, &linha, &coluna, &linhas, &colunas);
                if (QLayoutItem *antes = coluna > 0 ? g->itemAtPosition(linha, coluna - 1) : nullptr)
                    if (auto *l = qobject_cast<QLabel *>(antes->widget()))
                        texto = l->text();
                // The first grid that holds the field decides, even when no label stands before
                // it.
                break;
            }
    }
    texto.remove(QLatin1Char('&'));
    texto = texto.trimmed();
    // Mnemonic marks and colons go, so "&Valor:" is named "Valor".
    while (texto.endsWith(QLatin1Char(':')))
        texto.chop(1);
    return texto.trimmed().isEmpty() ? padrao : texto.trimmed();
}

QString textoNumero(Currency valor, int casas)
{
    return valor.toBr(casas, true);
}

QString textoEscala(Currency valor, int escala, bool agrupado)
{
    int casas = escala;
    if (casas < 0) {
        casas = 4;
        // Drops trailing zeros of the raw value down to two decimals: 1.2500 is 12500 and shows
        // two, 1.2340 is 12340 and shows three, 1.2345 keeps four.
        for (int64_t r = valor.raw(); casas > 2 && r % 10 == 0; r /= 10)
            --casas;
    }
    return valor.toBr(qMin(casas, 4), agrupado);
}

QString textoNumero(Quantity valor, int casas)
{
    return valor.toBr(casas, true);
}

// ---- CampoNumero ----

CampoNumero::CampoNumero(QWidget *parent, const QString &campo, TipoNumero tipo, int casas)
    : QLineEdit(parent), m_campo(campo), m_tipo(tipo)
{
    switch (tipo) {
    case TipoNumero::Moeda: m_formato = FormatoNumero::moeda(); break;
    case TipoNumero::Quantidade: m_formato = FormatoNumero::quantidade(); break;
    case TipoNumero::Percentual: m_formato = FormatoNumero::percentual(); break;
    }
    // A negative count keeps the default of the type chosen above.
    if (casas >= 0)
        m_formato.casas = qMin(casas, tipo == TipoNumero::Quantidade ? 3 : 4);
    setAlignment(Qt::AlignRight);
    // Connected in the constructor, so it runs before handlers connected later and the flag is set
    // whatever they do.
    connect(this, &QLineEdit::editingFinished, this, [this] { m_terminou = true; });
    // A refusal holds only for the text it was given for; any edit, or a different text set by the
    // program, clears it.
    connect(this, &QLineEdit::textChanged, this, [this] { m_recusado = false; });
}

std::optional<Currency> CampoNumero::valorLido(QString *motivo) const
{
    return leNumero(text(), m_formato, m_campo, motivo);
}

Currency CampoNumero::valor() const
{
    return leMoeda(text(), m_campo, m_formato, const_cast<CampoNumero *>(this));
}

Quantity CampoNumero::quantidade() const
{
    return leQuantidade(text(), m_campo, m_formato, const_cast<CampoNumero *>(this));
}

void CampoNumero::setValor(Currency v)
{
    setText(textoNumero(v, m_formato.casas));
}

void CampoNumero::setQuantidade(Quantity q)
{
    setText(textoNumero(q, qMin(m_formato.casas, 3)));
}

// Called by leMoeda on each refusal. m_recusado lasts until the text changes, m_recusou covers the
// current key press, and m_volta asks focusOutEvent to bring the focus back. The result tells
// leMoeda whether to leave the focus alone.
bool CampoNumero::marcaRecusa()
{
    m_recusado = true;
    m_recusou = true;
    m_volta = m_volta || m_saindo;
    return m_saindo;
}

void CampoNumero::focusOutEvent(QFocusEvent *ev)
{
    // Another window coming up (a message, a popup) is no exit, nor another field refused taking the focus back.
    const bool sai = ev->reason() != Qt::ActiveWindowFocusReason && ev->reason() != Qt::PopupFocusReason && g_devolvendo == 0;
    m_saindo = sai;
    // Cleared before the base class runs, because its editingFinished handlers set both again.
    m_terminou = m_volta = false;
    QLineEdit::focusOutEvent(ev);
    // The base class may stay silent when the text has not changed since the last signal; emitting
    // here makes the handlers read, and refuse, the same text again.
    if (sai && !m_terminou && recusado())
        Q_EMIT editingFinished();
    m_saindo = false;
    // Queued so that it runs after the focus has settled. By then the field may be hidden or
    // disabled, or have the focus already, and is left alone.
    if (m_volta)
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && isEnabled() && !hasFocus())
                devolveFoco(this);
        });
}

void CampoNumero::keyPressEvent(QKeyEvent *ev)
{
    // The keypad's point is the decimal key, whatever the keyboard's layout.
    if (ev->key() == Qt::Key_Period && ev->modifiers().testFlag(Qt::KeypadModifier) && !isReadOnly()) {
        insert(QStringLiteral(","));
        return;
    }
    // Reset for each key, so that only a refusal raised by this key's own editingFinished counts
    // below.
    m_recusou = false;
    QLineEdit::keyPressEvent(ev);
    // Enter on a text refused goes no further (no default button pressed on top of the refusal).
    if (m_recusou && (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter))
        ev->accept();
}

} // namespace core
