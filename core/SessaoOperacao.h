#pragma once
// What the shared money and stock operations need of the session record: the company every
// statement writes and reads, and the logged user. Passed explicitly so the operations run on any
// connection and thread.

namespace core {

struct Sessao {
    int iEmp = 0;      // current company
    int iUsuario = 0;  // logged user
};

// The program's session (company and user of RecProj()).
Sessao sessaoAtual();

} // namespace core
