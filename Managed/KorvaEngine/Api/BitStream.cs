namespace KorvaEngine
{
    // The stream a script's "OnSerializeNetworkView" writes its state to
    // (isWriting) or reads the received state from (isReading). Each call
    // moves one value; both ends must make the same calls in the same order.
    // A stream works only during the call it was handed to.
    public sealed partial class BitStream
    {
        // Floats, vectors and quaternions count as unchanged, and are not
        // sent again, while they move less than this.
        const float kDefaultMaxDelta = 0.00001F;

        public void Serialize(ref bool value) { Serializeb(ref value); }
        // Sent as its low byte.
        public void Serialize(ref char value) { Serializec(ref value); }
        public void Serialize(ref short value) { Serializes(ref value); }
        public void Serialize(ref int value) { Serializei(ref value); }
        public void Serialize(ref float value) { Serializef(ref value, kDefaultMaxDelta); }
        public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
        public void Serialize(ref Quaternion value) { Serializeq(ref value, kDefaultMaxDelta); }
        public void Serialize(ref Quaternion value, float maxDelta) { Serializeq(ref value, maxDelta); }
        public void Serialize(ref Vector3 value) { Serializev(ref value, kDefaultMaxDelta); }
        public void Serialize(ref Vector3 value, float maxDelta) { Serializev(ref value, maxDelta); }
        public void Serialize(ref NetworkViewID viewID) { Serializen(ref viewID); }
    }
}
