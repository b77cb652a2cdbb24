ALTER TABLE empresas ALTER COLUMN empresa_id_hot TYPE varchar(100);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.56.0.0', '2020-07-01', localtimestamp);
