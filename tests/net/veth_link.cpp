/*
 * Joins the two namespaces with one chain of ip commands that stops at the first failure, so m_ok
 * is true only when every step succeeded.
 */
#include "veth_link.h"

VethLink::VethLink() : localIf(local.IfName("ql")), peerIf(peer.IfName("qp")) {
    m_ok = local.Ok() && peer.Ok() &&
           local.Ip("link add " + localIf + " type veth peer name " + peerIf + " netns " +
                    peer.Name()) &&
           local.Ip("addr add " + std::string(kLocalAddress) + "/24 dev " + localIf) &&
           peer.Ip("addr add " + std::string(kPeerAddress) + "/24 dev " + peerIf) &&
           local.Ip("link set " + localIf + " up") && peer.Ip("link set " + peerIf + " up");
}
