// Boost.Asio and Boost.Beast compiled once for the whole tree. Every target that includes either
// links tarvola_beast, whose compile definitions switch both libraries to separate compilation:
// the other units then see declarations only and leave the library's own code to this one.
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
