#pragma once
// Check digits of Brazilian tax ids.
#include <QString>

namespace platform {

// Keeps digits only.
QString soNumeros(const QString &text);
// Keeps digits and ASCII letters (upper-cased): the characters of an alphanumeric CNPJ.
QString soAlfanumericos(const QString &text);

// Two check digits of a CNPJ base of 12 characters (digits or letters, each worth its code minus 48).
// Empty when the base is not 12 such characters.
QString digitosCNPJ(const QString &base12);
// CNPJ of 14 characters (12 digits or letters, then 2 digits), punctuation ignored.
bool validaCNPJ(const QString &text);
// Check digits of a CPF base of 9 digits.
QString digitosCPF(const QString &base9);
bool validaCPF(const QString &text);

} // namespace platform
