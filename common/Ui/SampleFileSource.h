#pragma once

/**
    Marks a drag source whose descriptions are sample files (quoted paths, as the file browser
    drags them): a grid cell fills itself from what such a source drops, and ignores the other
    lists' drags. The cells and the browser meet here, neither knowing the other.
*/
class SampleFileSource
{
public:
    virtual ~SampleFileSource() = default;
};
