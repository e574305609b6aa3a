/*
 * Hands over to run and returns its result as exit status.
 */
#include "application.h"

int main() { return app_lib::run(); }
