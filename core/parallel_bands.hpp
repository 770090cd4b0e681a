// Bands made on the pool's workers while the calling thread reads them in order: a serial pass that
// reads a picture top to bottom starts on the first band while the workers make the rest.
#pragma once

#include <cstddef>
#include <functional>

namespace kelvorin::core {

// What make_bands_while's reader waits on.
class BandsMade {
public:
    // Returns once bands [0, end) are made; a band no worker has started is made on this thread. The
    // failure of a band among them is thrown here, the first band's first.
    void wait_for(std::size_t end) const;

private:
    struct Pipeline;
    friend void make_bands_while(std::size_t, const std::function<void(std::size_t)>&,
                                 const std::function<void(const BandsMade&)>&, std::size_t);
    explicit BandsMade(Pipeline& pipeline) : pipeline_(pipeline) {}
    Pipeline& pipeline_;
};

// Calls make(b) once for every band b in [0, count), on the pool's workers in order, while `read`
// runs on the calling thread and waits for each band it reads. The first `leading` bands, those the
// reader starts on, are made one at a time with the whole pool before `read` begins; the others a few
// at a time, each with some of the pool. Returns once `read` has returned and every band is made; a failure of `read` or of a
// band is thrown once every band begun has ended. The threads that wait sleep. A band's own parallel
// loops keep to its work: a thread waiting in one never takes up another band.
void make_bands_while(std::size_t count, const std::function<void(std::size_t band)>& make,
                      const std::function<void(const BandsMade& made)>& read, std::size_t leading = 0);

}  // namespace kelvorin::core
