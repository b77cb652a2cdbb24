#pragma once
// Permission checks: the logged user's own flag, the supervisor password, the open cash register gate.
// A refusal shows its message and abandons the calling action with core::Abort.
#include <QString>

namespace core {

class Connection;

// A permission column of `usuarios`. Only known columns are accepted (the name comes from the program,
// never from user input); an unknown name throws std::invalid_argument.
class Permissao {
public:
    explicit Permissao(const char *coluna);
    const QString &coluna() const { return m_coluna; }

private:
    QString m_coluna;
};
bool ehColunaPermissao(const QString &coluna);

// The flag of a user, read now (no permission is cached).
bool TemPermissao(Connection &c, const Permissao &p, int idUsuario);

// False: "Acesso negado para o usuário <logged user>!" and the action is abandoned.
void VerificaPermissaoAcesso(bool permitido);

enum class ModoPermissao {
    Propria,              // the logged user's flag; refused without it
    Confirmacao,          // always asks a user and password holding the flag
    PropriaOuConfirmacao  // the logged user's flag, else asks for a user who holds it
};
// Checks a permission in the given mode and returns the id of the user who granted it (the logged user,
// or the supervisor who confirmed). A refusal or a cancelled confirmation abandons the action.
int VerificaPermissaoAcesso(const Permissao &p, ModoPermissao modo);

// No open cash register: "Não existe caixa aberto para o usuário <name>!" and the action is abandoned.
void VerificaCaixaAberto();

// Asks a user and password; true when a user holding the column confirmed, with that user's id (0 otherwise).
// The column "true" accepts only the logged user.
bool ConfirmacaoSenha(const QString &coluna, int &id_usuario);
// The logged user types their own password again.
bool ConfirmacaoSenhaSimples();

} // namespace core
