// SPDX-License-Identifier: MIT
// Linked into the program for browsers with JSPI (cmake/Emscripten.cmake).
// A binding that may suspend (an event's listener that may open a modal
// box) is made promising, and only one of the program's own functions can
// be. emscripten 3.1.69 calls every binding that takes a pointer through a
// caller of its own in JavaScript, since the program may address 4 GB; that
// is needed only to read a pointer returned above 2 GB as unsigned. Here a
// binding that returns no pointer is the program's own function.
addToLibrary({
  $embind__requireFunction__deps: ['$readLatin1String', '$throwBindingError', '$getDynCaller'],
  $embind__requireFunction: (signature, rawFunction) => {
    signature = readLatin1String(signature);
    var fp = signature[0] == 'p' ? getDynCaller(signature, rawFunction) : getWasmTableEntry(rawFunction);
    if (typeof fp != 'function')
      throwBindingError(`unknown function pointer with signature ${signature}: ${rawFunction}`);
    return fp;
  },
});
