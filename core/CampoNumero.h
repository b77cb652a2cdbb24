#pragma once
// The one input of money, quantities and percentages: the locale's form ("1.234,56"), the field's decimals,
// a minus only where the field takes one. A text that does not read is refused before anything is stored,
// with a message that names the field; the text typed stays in the field.
#include "core/Currency.h"

#include <QLineEdit>
#include <QString>

#include <optional>

class QTableWidget;

namespace core {

enum class TipoNumero { Moeda, Quantidade, Percentual };

struct FormatoNumero {
    int casas = 2;       // decimals taken and shown (at most 4)
    bool sinal = false;  // a minus is taken
    bool vazio = false;  // an empty text reads as zero (else it is refused)
    std::optional<Currency> maximo; // a larger value is refused (never cut down to it)

    static FormatoNumero moeda(int casas = 2) { return {casas, false, false, {}}; }
    static FormatoNumero quantidade(int casas = 3) { return {casas, false, false, {}}; }
    static FormatoNumero percentual(int casas = 2) { return {casas, false, false, {}}; }
    FormatoNumero comSinal() const { FormatoNumero f = *this; f.sinal = true; return f; }
    FormatoNumero aceitaVazio() const { FormatoNumero f = *this; f.vazio = true; return f; }
    FormatoNumero comMaximo(Currency m) const { FormatoNumero f = *this; f.maximo = m; return f; }
};

// Reads a number in the locale's form: digits, one comma before the decimals, dots only between groups of
// three ("1.234,56"); "R$" before or "%" after are ignored. Returns the value (four decimals) or nothing,
// with the reason in `motivo` (a sentence that names `campo`); a value above the format's maximum is refused.
std::optional<Currency> leNumero(const QString &texto, const FormatoNumero &formato, const QString &campo,
                                 QString *motivo = nullptr);

// The same, refusing: on a bad text shows the reason (dialog service), puts the focus back on `foco` with
// the text selected, and throws Abort.
Currency leMoeda(const QString &texto, const QString &campo, const FormatoNumero &formato = FormatoNumero::moeda(),
                 QWidget *foco = nullptr);
Quantity leQuantidade(const QString &texto, const QString &campo,
                      const FormatoNumero &formato = FormatoNumero::quantidade(), QWidget *foco = nullptr);

// A number typed in a grid cell, named `campo` in the message. On a bad text the cell is made current, the grid
// takes the focus and the reason is shown; the text stays in the cell and nothing is returned.
std::optional<Currency> leCelula(QTableWidget *grade, int linha, int coluna, const QString &campo,
                                 const FormatoNumero &formato);

// The caption of a plain edit's field: its form row's label (or the label it is the buddy of, or the label just
// before it on a grid row), without the trailing colon; `padrao` when it has none.
QString nomeDoCampo(const QWidget *campo, const QString &padrao = QStringLiteral("Valor"));

// The locale's text of a value with the field's decimals ("1.234,56").
QString textoNumero(Currency valor, int casas = 2);
QString textoNumero(Quantity valor, int casas = 3);
// The locale's text of a numeric column's value with the column's decimals (`escala`, at most four); a column
// without declared decimals (-1) shows two, or up to four when the value has more.
QString textoEscala(Currency valor, int escala, bool agrupado = true);

class CampoNumero : public QLineEdit {
    Q_OBJECT
public:
    // `campo` names the field in the messages ("Valor", "Preço de Venda").
    CampoNumero(QWidget *parent, const QString &campo, TipoNumero tipo = TipoNumero::Moeda, int casas = -1);

    QString campo() const { return m_campo; }
    void setCampo(const QString &campo) { m_campo = campo; }
    TipoNumero tipo() const { return m_tipo; }
    const FormatoNumero &formato() const { return m_formato; }
    void setFormato(const FormatoNumero &f) { m_formato = f; }
    void setCasas(int casas) { m_formato.casas = casas; }
    void setSinal(bool sinal) { m_formato.sinal = sinal; }
    void setAceitaVazio(bool vazio) { m_formato.vazio = vazio; }
    void setMaximo(Currency maximo) { m_formato.maximo = maximo; }

    // The value typed, or nothing when the text does not read (with the reason in `motivo`).
    std::optional<Currency> valorLido(QString *motivo = nullptr) const;
    bool valido() const { return valorLido().has_value(); }
    // The value typed; a text that does not read is refused (message, focus, Abort).
    Currency valor() const;
    Quantity quantidade() const;
    // Shows a value in the locale's form with the field's decimals.
    void setValor(Currency v);
    void setQuantidade(Quantity q);
    // The text typed was refused and stays as it was (nothing was taken from it).
    bool recusado() const { return m_recusado; }

protected:
    void keyPressEvent(QKeyEvent *ev) override;
    // A text refused and left as it was is refused again on each exit (Qt tells a text's end only once), and a
    // refusal while the focus moves on brings the focus back once the move is over.
    void focusOutEvent(QFocusEvent *ev) override;

private:
    friend Currency leMoeda(const QString &, const QString &, const FormatoNumero &, QWidget *);
    bool marcaRecusa(); // true while the focus is leaving: it comes back afterwards

    QString m_campo;
    TipoNumero m_tipo;
    FormatoNumero m_formato;
    bool m_recusado = false; // cleared by any change of the text
    bool m_saindo = false, m_terminou = false, m_volta = false, m_recusou = false;
};

} // namespace core
