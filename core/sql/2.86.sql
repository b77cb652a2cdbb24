-- 2.86: the cash sessions opened in a period (the session list, the daily financial summary, the waiters'
-- tips) and the closings of a period (the service-charge and couvert reports, the sales charts), read by
-- their date instead of across every session and closing of the history. Each can be created again.
CREATE INDEX IF NOT EXISTS ix_caixa_abertura ON caixa (id_empresa, data_abertura);
CREATE INDEX IF NOT EXISTS ix_encerravenda_data ON encerravenda (emp_001, enc_002);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.86.0.0', '2026-12-19', localtimestamp);
