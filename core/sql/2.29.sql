insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.29.0.0', '2018-01-25', localtimestamp);
