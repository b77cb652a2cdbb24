#pragma once
// Prints of a closing besides the receipt: the order-number ticket of the pick-up panel and the customer
// block of the receipt.
#include <QString>

#include <memory>

namespace reports {
class Report;
}

namespace tables {

// The ESC/POS text of the order-number ticket (driver tags), byte for byte.
QString TextoPainelSenha(const QString &fantasia, const QString &numero);
// The report of the ticket: the company's name and "COMANDA:" with the number in large bold type.
std::unique_ptr<reports::Report> repPainelSenha(const QString &fantasia, const QString &numero);
// Prints the ticket of sale number `numero` on the cash-desk printer, by the print mode: the ESC/POS text on
// "CAIXA" (a printer that cannot be set up reports its own error and prints nothing: false), or the report
// once on CAMIMPCAIXA.
bool ImprimePainelSenha(const QString &numero);

// The receipt's customer block: empty without a name; else "Cliente: " + name, then, each on its own line
// and only when not blank, "CPF: ", "Endereço: " (", " + district when there is one) and "Fone: ".
QString TemCliente(const QString &nome, const QString &cpf, const QString &endereco, const QString &bairro,
                   const QString &telefone);

} // namespace tables
