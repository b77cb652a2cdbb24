ALTER TABLE materiais ADD COLUMN imp_dois integer;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.62.0.0', '2022-10-27', localtimestamp);
