// The peers this build found.
#include "ResamplePeers.h"

namespace PixmillBenchmark
{
// Filled on the first call and not changed afterwards, so pointers to its elements stay valid. It
// is empty when no peer macro is defined.
const std::vector<FResamplePeer>& ResamplePeers()
{
    static const std::vector<FResamplePeer> Peers = [] {
        std::vector<FResamplePeer> Found;
#if defined(PIXMILL_PEER_OIIO)
        Found.push_back(OpenImageIOPeer());
#endif
#if defined(PIXMILL_PEER_VIPS)
        Found.push_back(VipsPeer());
#endif
#if defined(PIXMILL_PEER_STB)
        Found.push_back(StbPeer());
#endif
        return Found;
    }();
    return Peers;
}
} // namespace PixmillBenchmark
