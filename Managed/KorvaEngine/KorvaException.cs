using System;

namespace KorvaEngine
{
    // Raised into scripts by engine calls that refuse what a script asked.
    public class KorvaException : Exception
    {
        public KorvaException()
        {
        }

        public KorvaException(string message)
            : base(message)
        {
        }
    }
}
