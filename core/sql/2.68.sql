-- 2.68: time of the audit entry
ALTER TABLE auditoria ADD COLUMN IF NOT EXISTS hora time with time zone;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.68.0.0', '2024-04-25', localtimestamp);
