/*
 * Both functions return false, reading nothing and leaving the model untouched.
 */
#include "platform/formats/mqo.h"

bool parseMqo(const char*, std::size_t, MqoModel&) { return false; }
bool loadMqoFile(const char*, MqoModel&) { return false; }
