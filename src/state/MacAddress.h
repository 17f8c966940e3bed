#pragma once
// The forms of a MAC address the MAC jobs use, each written once:
//  - macPairs: the twelve hexadecimal digits of a well-formed list address (six pairs with
//    one separator between each, 17 characters), in lower case; "" for anything else. Two
//    addresses are the same address when their pairs are equal, whatever separates them.
//  - macColonForm: characters 1-2, 4-5, ..., 16-17 of an address joined by colons, as the
//    switch shows an address once it has stored it (the case is kept).
//  - macRegistryForm: the colon form of the pairs, as the factory's registry and the ledger
//    hold an address ("00:1a:2b:3c:4d:5e"); "" when the address is not well formed.

#include <QString>

namespace bt
{

QString macPairs(const QString &address);
QString macColonForm(const QString &address);
QString macRegistryForm(const QString &address);

} // namespace bt
