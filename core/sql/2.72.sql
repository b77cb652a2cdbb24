-- 2.72: a closing's receivables carry their closing, and the closing row keeps what its recovery needs
-- (release flag, credit-account total and account, the fiscal document's key and outcome), so a closing
-- interrupted between its steps can be finished or undone at the next opening of the sale.
ALTER TABLE creceber ADD COLUMN IF NOT EXISTS id_encerravenda integer;
CREATE INDEX IF NOT EXISTS ix_creceber_encerravenda ON creceber (id_encerravenda, id_empresa);
ALTER TABLE encerravenda ADD COLUMN IF NOT EXISTS aguarda_liberacao integer NOT NULL DEFAULT 0;
ALTER TABLE encerravenda ADD COLUMN IF NOT EXISTS valor_fiado numeric(15,2) NOT NULL DEFAULT 0;
ALTER TABLE encerravenda ADD COLUMN IF NOT EXISTS id_conta_fiado integer;
ALTER TABLE encerravenda ADD COLUMN IF NOT EXISTS chave_fiscal varchar(60);
-- 'P' sent with its outcome unknown, 'A' authorised; null: no fiscal document asked for.
ALTER TABLE encerravenda ADD COLUMN IF NOT EXISTS situacao_fiscal varchar(1);
CREATE INDEX IF NOT EXISTS ix_encerravenda_venda ON encerravenda (ven_001, emp_001);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.72.0.0', '2026-12-17', localtimestamp);
